/*
 * Finds ANT sticks through sysfs. Each entry under class/tty is resolved to its device folder. The
 * scan walks up from there to the first folder with idVendor and idProduct and keeps the tty if
 * that pair is in the wanted list. The names found are sorted so that numbers compare by value.
 * parseAntUsbIds reads "vvvv:pppp" lists for the environment setting, with the same hex parser as
 * the sysfs files.
 */
#include "platform/ant/AntUsbScan.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

namespace quorix {
namespace {

std::optional<std::uint16_t> parseHex16(std::string_view text) {
    // The sysfs files end in a newline, which is trimmed before parsing.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // At most four digits, so the value always fits 16 bits.
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Trailing characters, or a prefix such as "0x", leave end short of the text and reject the
    // value.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint16_t> readHexFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return parseHex16(line);
}

// The USB device (the sysfs folder with idVendor/idProduct) above a tty node.
std::optional<AntUsbId> usbIdAbove(const std::filesystem::path& ttyNode, const std::filesystem::path& root) {
    std::error_code ec;
    // The class/tty entries are links, and canonical resolves them into the device tree so that
    // parent folders lead up to the USB device.
    std::filesystem::path dir = std::filesystem::canonical(ttyNode, ec);
    if (ec) return std::nullopt;
    const std::filesystem::path canonicalRoot = std::filesystem::canonical(root, ec);
    if (ec) return std::nullopt;
    // The walk stops at the canonical sysfs root or at the filesystem root, whichever comes first.
    while (dir.has_relative_path() && dir != canonicalRoot) {
        if (std::filesystem::exists(dir / "idVendor", ec) && std::filesystem::exists(dir / "idProduct", ec)) {
            const auto vendor = readHexFile(dir / "idVendor");
            const auto product = readHexFile(dir / "idProduct");
            // The first folder with both files decides; if either file cannot be read, the search
            // does not go further up.
            if (!vendor || !product) return std::nullopt;
            return AntUsbId{*vendor, *product};
        }
        dir = dir.parent_path();
    }
    return std::nullopt;
}

// "ttyUSB10" after "ttyUSB2": compare the text before the trailing digits,
// then the number.
bool naturalLess(const std::string& a, const std::string& b) {
    // "ttyUSB10" splits into ("ttyUSB", 10). A name with no trailing digits keeps number 0.
    auto split = [](const std::string& s) {
        std::size_t digits = s.size();
        while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9') --digits;
        unsigned long number = 0;
        std::from_chars(s.data() + digits, s.data() + s.size(), number);
        return std::pair(s.substr(0, digits), number);
    };
    return split(a) < split(b);
}

}  // namespace

std::vector<AntUsbId> defaultAntUsbIds() {
    return {{0x0fcf, 0x1008}, {0x0fcf, 0x1009}};
}

std::optional<std::vector<AntUsbId>> parseAntUsbIds(std::string_view text) {
    std::vector<AntUsbId> ids;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        const std::size_t colon = entry.find(':');
        // One entry without a colon rejects the whole list.
        if (colon == std::string_view::npos) return std::nullopt;
        const auto vendor = parseHex16(entry.substr(0, colon));
        const auto product = parseHex16(entry.substr(colon + 1));
        if (!vendor || !product) return std::nullopt;
        ids.push_back({*vendor, *product});
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Empty text gives no ids and counts as invalid, just like bad text.
    if (ids.empty()) return std::nullopt;
    return ids;
}

std::vector<std::string> scanAntTtys(const std::filesystem::path& sysfsRoot, std::span<const AntUsbId> ids) {
    std::vector<std::string> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(sysfsRoot / "class" / "tty", ec);
    // A sysfs root without class/tty gives no sticks and no error.
    if (ec) return found;
    for (const auto& entry : it) {
        const auto id = usbIdAbove(entry.path(), sysfsRoot);
        // A tty with no USB device above it yields no id and is skipped.
        if (id && std::find(ids.begin(), ids.end(), *id) != ids.end())
            found.push_back(entry.path().filename().string());
    }
    // The sorted order decides stick numbers, since the index becomes the stick number.
    std::sort(found.begin(), found.end(), naturalLess);
    return found;
}

}  // namespace quorix
