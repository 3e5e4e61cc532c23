#pragma once

// The USB identity (vendor and product id) of the adapter behind a serial
// device, read from sysfs, so that a port is only probed for a receiver when
// its adapter can be one: probing sends bytes, which another device on a
// bridge of the same driver must not receive.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quorix {

class ComPortMap;

struct tUsbIdentity {
    std::uint16_t Vendor = 0;
    std::uint16_t Product = 0;
    friend bool operator==(const tUsbIdentity&, const tUsbIdentity&) = default;
};

// The factory identity of the USB-serial bridge a steute receiver is built on.
inline constexpr tUsbIdentity kSteuteReceiverUsbIdentity{0x10C4, 0xEA60};

// The identity of the USB device a serial device path ("/dev/ttyUSB0", a
// /dev/serial/by-id link) belongs to: the tty's sysfs device, walked up to
// the first folder with idVendor and idProduct. None for a port that is not
// on USB, a path that does not exist, or unreadable ids.
std::optional<tUsbIdentity> UsbIdentityOfSerialDevice(const std::string& sysfsRoot,
                                                      const std::string& devicePath);

// A test "the adapter of COM n has one of these identities", through the map.
std::function<bool(int com)> UsbIdentityFits(const ComPortMap& map, std::string sysfsRoot,
                                             std::span<const tUsbIdentity> identities);

}  // namespace quorix
