#pragma once

#include <string>
#include <vector>

namespace quorix {

// A serial device this machine has now, as the COM settings offer it.
struct tSerialDevicePresent {
    // What to enter in the COM map: the stable /dev/serial/by-id/ name where
    // the device has one (it stays the same whichever USB socket the adapter
    // is plugged into), else the /dev/tty... name.
    std::string Path;
    std::string Tty;  // the kernel's name, "ttyUSB0"

    friend bool operator==(const tSerialDevicePresent&, const tSerialDevicePresent&) = default;
};

// The serial devices present, sorted by kind (USB adapters, CDC ACM
// devices, on-board UARTs, Bluetooth serial ports) and number: the ttyUSB,
// ttyACM and rfcomm devices whose device file exists, and the ttyS ports
// whose UART the kernel found (sysfs "type" not 0; the driver makes device
// files for slots without one). The roots are parameters so that tests can
// lay out a machine of their own.
std::vector<tSerialDevicePresent> SerialDevicesPresent(const std::string& sysfsRoot = "/sys",
                                                       const std::string& devRoot = "/dev");

}  // namespace quorix
