// The serial devices the COM settings offer, on a machine laid out in a
// folder: sysfs class entries, device files and by-id links as the kernel and
// udev make them.
#include "platform/serial/SerialDevicesPresent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

class Machine {
  public:
    Machine() { fs::create_directories(dev()); }
    fs::path sysfs() const { return fs::path(dir.path()) / "sys"; }
    fs::path dev() const { return fs::path(dir.path()) / "dev"; }
    std::string devPath(const std::string& tty) const { return (dev() / tty).string(); }

    // A tty of the class, with its device file unless `file` is false, and
    // the sysfs "type" the serial core shows for on-board slots.
    void tty(const std::string& name, bool file = true, const char* type = nullptr) {
        fs::create_directories(sysfs() / "class" / "tty" / name);
        if (type) std::ofstream(sysfs() / "class" / "tty" / name / "type") << type << "\n";
        if (file) std::ofstream(dev() / name) << "";
    }
    // A by-id link as udev writes it: relative to its folder.
    void byId(const std::string& name, const std::string& tty) {
        fs::create_directories(dev() / "serial" / "by-id");
        fs::create_symlink(fs::path("../..") / tty, dev() / "serial" / "by-id" / name);
    }

    test::TempDir dir;
};

TEST(SerialDevicesPresent, StableNamesFirstAndOnlyDevicesThatAreThere) {
    Machine m;
    m.tty("ttyS0", true, "4");  // a 16550A on the board
    m.tty("ttyS1", true, "0");  // a slot the driver made without a UART
    m.tty("ttyS2", true);       // no type at all
    m.tty("ttyUSB1");
    m.tty("ttyUSB0");
    m.tty("ttyUSB10");
    m.tty("ttyACM0");
    m.tty("ttyUSB2", false);  // gone: its class entry outlived the file
    m.tty("rfcomm0");
    m.tty("tty0");     // a console
    m.tty("ttyUSBx");  // not a numbered device
    m.tty("pts");
    m.byId("usb-FTDI_FT232R_USB_UART_A600XYZ-if00-port0", "ttyUSB1");
    m.byId("usb-Prolific-if00-port0", "ttyUSB0");
    m.byId("usb-Aprolific-if00-port0", "ttyUSB0");  // two names: the first in order
    m.byId("usb-gone-if00-port0", "ttyUSB7");       // a dangling link

    const std::string byId = (m.dev() / "serial" / "by-id").string() + "/";
    const std::vector<tSerialDevicePresent> expected = {
        {byId + "usb-Aprolific-if00-port0", "ttyUSB0"},
        {byId + "usb-FTDI_FT232R_USB_UART_A600XYZ-if00-port0", "ttyUSB1"},
        {m.devPath("ttyUSB10"), "ttyUSB10"},
        {m.devPath("ttyACM0"), "ttyACM0"},
        {m.devPath("ttyS0"), "ttyS0"},
        {m.devPath("rfcomm0"), "rfcomm0"},
    };
    EXPECT_EQ(SerialDevicesPresent(m.sysfs().string(), m.dev().string()), expected);
}

TEST(SerialDevicesPresent, NothingOnAMachineWithoutSerialDevices) {
    Machine m;
    EXPECT_TRUE(SerialDevicesPresent(m.sysfs().string(), m.dev().string()).empty());
    // Roots that do not exist are no error either.
    EXPECT_TRUE(SerialDevicesPresent(m.dir.file("none"), m.dir.file("none")).empty());
}

}  // namespace
}  // namespace quorix
