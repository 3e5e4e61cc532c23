#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

struct AntUsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;

    bool operator==(const AntUsbId&) const = default;
};

// The ids of the common ANT USB sticks that the kernel's usb-serial-simple
// driver exposes as ttyUSB ports.
std::vector<AntUsbId> defaultAntUsbIds();

// "vvvv:pppp[,vvvv:pppp...]" in hexadecimal; nullopt when any entry is malformed.
std::optional<std::vector<AntUsbId>> parseAntUsbIds(std::string_view text);

// Names of the tty devices (such as "ttyUSB0") under sysfsRoot/class/tty whose
// USB device carries one of the ids, in natural order of their names so that
// stick numbers follow the kernel's numbering (ttyUSB2 before ttyUSB10).
std::vector<std::string> scanAntTtys(const std::filesystem::path& sysfsRoot, std::span<const AntUsbId> ids);

}  // namespace quorix
