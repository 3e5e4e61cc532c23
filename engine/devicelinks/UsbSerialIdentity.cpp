/*
 * Finds the USB vendor and product id behind a serial device node, and turns that lookup into a
 * test over COM numbers. UsbIdentityOfSerialDevice resolves the node and the sysfs root, enters
 * the tty's sysfs device folder and climbs toward the root until a folder holds both idVendor and
 * idProduct. It reads both files with ReadHexId. UsbIdentityFits asks a ComPortMap for the path of
 * a COM number and compares the found identity with a list.
 */
#include "engine/devicelinks/UsbSerialIdentity.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/serial/ComPortMap.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// Reads a one-line hex file: "1a2b" gives 0x1A2B, while "12345" or "1g" gives none. Because more
// than four digits are refused, the cast to 16 bits never drops digits.
std::optional<std::uint16_t> ReadHexId(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text)) return std::nullopt;
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 4 || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<tUsbIdentity> UsbIdentityOfSerialDevice(const std::string& sysfsRoot,
                                                      const std::string& devicePath) {
    std::error_code ec;
    // canonical follows a /dev/serial/by-id link to the real node, so filename() below is the
    // kernel's tty name.
    const fs::path device = fs::canonical(devicePath, ec);
    if (ec) return std::nullopt;
    const fs::path root = fs::canonical(sysfsRoot, ec);
    if (ec) return std::nullopt;
    // Any failure to resolve this link gives none, for example when sysfs knows no tty of that
    // name.
    fs::path dir = fs::canonical(root / "class" / "tty" / device.filename() / "device", ec);
    if (ec) return std::nullopt;
    // Up from the port to the USB device, never out of the sysfs tree.
    for (int depth = 0; depth < 16 && dir != root && dir.has_relative_path();
         ++depth, dir = dir.parent_path()) {
        const auto rel = dir.lexically_relative(root);
        // The path left the root; no id outside sysfs is read.
        if (rel.empty() || *rel.begin() == "..") return std::nullopt;
        if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "idProduct", ec)) {
            const auto vendor = ReadHexId(dir / "idVendor");
            const auto product = ReadHexId(dir / "idProduct");
            // The first folder with both files decides; unreadable ids do not make the walk go
            // higher.
            if (!vendor || !product) return std::nullopt;
            return tUsbIdentity{*vendor, *product};
        }
    }
    return std::nullopt;
}

std::function<bool(int com)> UsbIdentityFits(const ComPortMap& map, std::string sysfsRoot,
                                             std::span<const tUsbIdentity> identities) {
    // The map is held by reference and must outlive the returned test. The root and the ids are
    // copied. Each call reads sysfs anew.
    return [&map, root = std::move(sysfsRoot),
            ids = std::vector<tUsbIdentity>(identities.begin(), identities.end())](int com) {
        const auto path = map.pathOf(com);
        if (!path) return false;
        const auto id = UsbIdentityOfSerialDevice(root, *path);
        return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
    };
}

}  // namespace quorix
