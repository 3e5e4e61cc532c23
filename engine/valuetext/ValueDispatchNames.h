#pragma once

// The two texts the value dispatch names a device by: the name shown with
// its values (an additional item of the outputs) and the identity by which
// functions of gauges are bound to a switch.

#include <optional>
#include <string>
#include <string_view>

namespace quorix {

class tDevice;
struct tAdditionalItems;
struct FormatSettings;
struct LocalTime;

// Nothing but blanks and control characters (or empty).
bool IsBlank(std::string_view text);

// DeviceName when it is not blank; else, for an FTDI cable, the cable's
// serial number; else empty.
std::string DeviceShownName(const tDevice& device);

// The binding identity: the port name for RS-232, ANT and Bluetooth
// devices; the serial number of an FTDI cable, the transmitter id of an FM2
// gauge, the address (decimal) of a steute switch; "..." where the link
// gives none; "-" for any other kind.
std::string DeviceSwitchId(const tDevice& device);

// The text of additional item `k` (1 name, 2 serial number, 3 part
// number, 4 date, 5 time) of a value line, or nothing when that item is
// switched off. Item 0, the value itself, is the caller's.
std::optional<std::string> AdditionalItemText(int k, const tDevice& device, const tAdditionalItems& settings,
                                              const FormatSettings& format, const LocalTime& now);

}  // namespace quorix
