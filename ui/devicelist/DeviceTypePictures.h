#pragma once

// The device pictures of the program folder's DEVICES folder: per device
// type a big picture type + "_G_" + codes + ".bmp" (160 x 120) and a small
// one type + "_K.bmp" (80 x 60). The codes say which descriptions the
// picture belongs to. Entry 0 is "...", the picture of a device without a
// type picture.

#include <QImage>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

inline constexpr int kBigPictureWidth = 160, kBigPictureHeight = 120;
inline constexpr int kSmallPictureWidth = 80, kSmallPictureHeight = 60;

class DeviceTypePictures {
  public:
    // Empty: only entry 0.
    DeviceTypePictures();

    // Reads `programDir`/DEVICES (any case of the folder's name and of the
    // files' names).
    void LoadDeviceTypes(const std::filesystem::path& programDir);

    // Index of the exact name, 0 when absent.
    int DeviceTypeListIdx(const std::string& deviceType) const;
    // The name at idx, "..." beyond the list.
    std::string LstIdxDeviceType(int idx) const;

    const std::vector<std::string>& LstDeviceTypes() const { return names_; }
    const QImage& Big(int idx) const;
    const QImage& Small(int idx) const;

    // Picture indexes of the descriptions of a link kind with this device
    // id (for ANT: description 1). Entry 0 of the description's list stays
    // empty, so "exactly one picture" is a list of two.
    std::vector<int> LstDeviceTypePics(tInterfaceType_ kind, int deviceId) const;
    // The type name of the only picture, empty with none or several.
    std::string OnePictureType(tInterfaceType_ kind, int deviceId) const;
    // ANT and Bluetooth device types with their numbers.
    const std::vector<std::pair<std::string, int>>& AntDeviceTypes() const { return antTypes_; }
    const std::vector<std::pair<std::string, int>>& BThComDeviceTypes() const { return bthTypes_; }

  private:
    void parseCodes(const std::string& codes, int picture);

    std::vector<std::string> names_;
    std::vector<QImage> big_, small_;
    std::map<std::pair<int, int>, std::vector<int>> pics_;
    std::vector<std::pair<std::string, int>> antTypes_, bthTypes_;
};

// The file in `dir` whose name equals `name` in any case; empty when none.
std::filesystem::path FindNoCase(const std::filesystem::path& dir, const std::string& name);

}  // namespace quorix
