#pragma once

// The two texts the value dispatch names a device by: the name shown with
// its values (an additional item of the outputs) and the identity by which
// functions of gauges are bound to a switch.

#include <string>

namespace quorix {

class tDevice;

// DeviceName when it is not blank; else, for an FTDI cable, the cable's
// serial number; else empty.
std::string DeviceShownName(const tDevice& device);

// The binding identity: the port name for RS-232, ANT and Bluetooth
// devices; the serial number of an FTDI cable, the transmitter id of an FM2
// gauge, the address (decimal) of a steute switch; "..." where the link
// gives none; "-" for any other kind.
std::string DeviceSwitchId(const tDevice& device);

}  // namespace quorix
