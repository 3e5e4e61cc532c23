/*
 * Loads the device pictures from a DEVICES folder in the program folder and files them by
 * interface kind and device number. Each entry pairs a type name with a big and a small image;
 * entry 0 is the placeholder "..." with blank images and stands in for every unknown index and for
 * each image that fails to load or has the wrong size. LoadDeviceTypes resets everything, collects
 * the big picture files, loads both images of each and hands the file's code groups to parseCodes,
 * which files the entry under each kind and number and then cuts its name down to the type. The
 * lookups only read these lists.
 */
#include "ui/devicelist/DeviceTypePictures.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "foundation/DiagLog.h"

namespace quorix {

namespace {

std::string upper(std::string s) {
    // The cast to unsigned char comes first because toupper is undefined for negative values other
    // than EOF, which a byte above 127 has in a signed char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

QImage loadSized(const std::filesystem::path& file, int w, int h, const QImage& fallback) {
    QImage img;
    // An empty path, a file that does not load, or an image of another size all give the fallback,
    // so each stored image has the size its list expects.
    if (file.empty() || !img.load(QString::fromStdString(file.string()))) return fallback;
    return img.width() == w && img.height() == h ? img : fallback;
}

}  // namespace

std::filesystem::path FindNoCase(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    const std::string want = upper(name);
    // With the error code a missing or unreadable folder yields no entries instead of throwing,
    // and the result is the empty path; of names equal but for case, the first one listed wins.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (upper(e.path().filename().string()) == want) return e.path();
    return {};
}

DeviceTypePictures::DeviceTypePictures() {
    names_ = {"..."};
    big_ = {blank(kBigPictureWidth, kBigPictureHeight)};
    small_ = {blank(kSmallPictureWidth, kSmallPictureHeight)};
}

void DeviceTypePictures::LoadDeviceTypes(const std::filesystem::path& programDir) {
    *this = DeviceTypePictures();
    const std::filesystem::path dir = FindNoCase(programDir, "DEVICES");
    if (dir.empty()) return;
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        const std::string up = upper(name);
        // Only a .bmp file with "_G_" in its name counts, and only when the small picture named
        // type plus "_K.bmp" lies beside it in any case: "Gauge_G_01MU.bmp" needs "Gauge_K.bmp".
        if (up.size() < 4 || up.compare(up.size() - 4, 4, ".BMP") != 0) continue;
        const auto g = up.find("_G_");
        if (g == std::string::npos) continue;
        if (FindNoCase(dir, name.substr(0, g) + "_K.bmp").empty()) continue;
        files.push_back(name);
    }
    // "..." is entry 0 whatever the names sort like: a name beginning with
    // a blank or "!" must not push it away from the fallback picture.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // Entry 0 is already there, so the first file becomes entry 1.
        const int i = static_cast<int>(names_.size());
        const std::string up = upper(file);
        const auto g = up.find("_G_");
        // The position found in the upper-case copy holds in the file name too, since upper keeps
        // the length.
        const std::string type = file.substr(0, g);
        big_.push_back(loadSized(dir / file, kBigPictureWidth, kBigPictureHeight, big_[0]));
        small_.push_back(
            loadSized(FindNoCase(dir, type + "_K.bmp"), kSmallPictureWidth, kSmallPictureHeight, small_[0]));
        // The text between "_G_" and the four-character extension: "Gauge_G_01MU_0210.bmp" gives
        // "01MU_0210".
        const std::string codes = file.substr(g + 3, file.size() - (g + 3) - 4);
        // The full file name goes in first; parseCodes replaces it with the type once every group
        // is understood.
        names_.push_back(file);
        parseCodes(codes, i);
    }
}

void DeviceTypePictures::parseCodes(const std::string& codes, int picture) {
    // Underscores are dropped, so the codes are read as a run of four-character groups:
    // "01MU_0210" becomes "01MU0210".
    std::string run;
    for (char c : codes)
        if (c != '_') run += c;
    const std::string& file = names_[static_cast<std::size_t>(picture)];
    const std::string type = file.substr(0, upper(file).find("_G_"));
    // The condition holds exactly while p is below the run's size, so a tail shorter than four
    // characters reaches the malformed branch.
    for (std::size_t p = 0; p + 4 <= run.size() || p < run.size(); p += 4) {
        if (p + 4 > run.size() || !std::isdigit(static_cast<unsigned char>(run[p])) ||
            !std::isdigit(static_cast<unsigned char>(run[p + 1]))) {
            // A malformed group ends the file's codes; the entry keeps the
            // whole file name, so no device type matches it by name.
            FrmDiag().AddDebug("Device picture " + file + ": code group " + run.substr(p) +
                               " not understood");
            return;
        }
        // Two digits give the number, the next two characters the kind in any case: "01MU" files
        // the picture for USB number 1, "0210" for RS-232 number 2 and not for FTDI USB.
        const int nn = (run[p] - '0') * 10 + (run[p + 1] - '0');
        const char x = static_cast<char>(std::toupper(static_cast<unsigned char>(run[p + 2])));
        const char y = static_cast<char>(std::toupper(static_cast<unsigned char>(run[p + 3])));
        // A group numbered 00 files the picture nowhere.
        if (nn == 0) continue;
        // The letter codes come first; the "1" flags count only in a group of
        // flags (0 and 1), so "B1" is a Bluetooth type, never an FTDI one.
        if (x == 'A' && y == 'N') {
            // Every ANT picture goes on one list keyed by 1 whatever its number; the number is
            // kept only beside the type in antTypes_.
            antTypes_.emplace_back(type, nn);
            pics_[{itANT_, 1}].push_back(picture);
        } else if (x == 'M' && y == 'U') {
            pics_[{itZorvUSB, nn}].push_back(picture);
        } else if (x == 'F' && y == 'M') {
            pics_[{itFM2, nn}].push_back(picture);
        } else if (x == 'B' && y == 'D') {
            pics_[{itBlueDat, nn}].push_back(picture);
        } else if (x == 'B') {
            bthTypes_.emplace_back(type, nn);
            pics_[{itBThCom, nn}].push_back(picture);
        } else if ((x == '0' || x == '1') && (y == '0' || y == '1')) {
            // A 1 in the first place files the picture for RS-232, in the second for FTDI USB;
            // "11" files it on both, "00" on neither, and groups with other letters are skipped.
            if (x == '1') pics_[{itRS232, nn}].push_back(picture);
            if (y == '1') pics_[{itFTD2USB, nn}].push_back(picture);
        }
    }
    // Reached only when every group was understood; groups read before a malformed one stay filed
    // under an entry still named by its whole file name.
    names_[static_cast<std::size_t>(picture)] = type;
}

int DeviceTypePictures::DeviceTypeListIdx(const std::string& deviceType) const {
    // The comparison is exact and case-sensitive; when two files give the same type the first in
    // sorted order is found, and an unknown type gives 0, the placeholder.
    for (std::size_t i = 1; i < names_.size(); ++i)
        if (names_[i] == deviceType) return static_cast<int>(i);
    return 0;
}

std::string DeviceTypePictures::LstIdxDeviceType(int idx) const {
    return idx >= 0 && static_cast<std::size_t>(idx) < names_.size() ? names_[static_cast<std::size_t>(idx)]
                                                                     : std::string("...");
}

const QImage& DeviceTypePictures::Big(int idx) const {
    // A negative, zero or too large index gives the blank placeholder image.
    return idx > 0 && static_cast<std::size_t>(idx) < big_.size() ? big_[static_cast<std::size_t>(idx)]
                                                                  : big_[0];
}

const QImage& DeviceTypePictures::Small(int idx) const {
    return idx > 0 && static_cast<std::size_t>(idx) < small_.size() ? small_[static_cast<std::size_t>(idx)]
                                                                    : small_[0];
}

std::vector<int> DeviceTypePictures::LstDeviceTypePics(tInterfaceType_ kind, int deviceId) const {
    // Every kind's list has the empty entry 0, FM2 and blue-DAT included.
    std::vector<int> pics{0};
    // ANT lists are looked up under 1, as parseCodes files them; a kind and number with no
    // pictures gives just the list holding 0.
    const auto it = pics_.find({kind, kind == itANT_ ? 1 : deviceId});
    if (it != pics_.end()) pics.insert(pics.end(), it->second.begin(), it->second.end());
    return pics;
}

std::string DeviceTypePictures::OnePictureType(tInterfaceType_ kind, int deviceId) const {
    const std::vector<int> pics = LstDeviceTypePics(kind, deviceId);
    // Size 2 means entry 0 plus exactly one picture; none or several give the empty string.
    return pics.size() == 2 ? LstIdxDeviceType(pics[1]) : std::string();
}

}  // namespace quorix
