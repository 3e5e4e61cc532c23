// The COM list on a Linux machine: the serial ports of a fake sysfs tree
// through the system-info layer, the USB identity of their adapters, the
// steute receiver probe against the receiver simulator, COM1 on a pty.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/devicelinks/ComPortList.h"
#include "engine/devicelinks/UsbSerialIdentity.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/LinuxSystemInfo.h"
#include "foundation/RecordingPoster.h"
#include "links/serial/TComm.h"
#include "links/steute/SteuteReceiver.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/steute/SteuteReceiverSimulator.h"
#include "tests/foundation/SerialCommLines.h"
#include "tests/foundation/TempDir.h"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sim::SteuteReceiverSimulator;

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A sysfs tree as the kernel lays it out for USB serial adapters, on-board
// UARTs and Bluetooth serial ports, and a /dev with the device files.
class FakeMachine {
  public:
    FakeMachine() { fs::create_directories(dev()); }

    fs::path sysfs() const { return fs::path(dir.path()) / "sys"; }
    fs::path dev() const { return fs::path(dir.path()) / "dev"; }

    // A USB serial adapter: the USB device with its ids, its interface, the
    // port with its driver, and the tty class entry pointing at the port.
    void usbPort(const std::string& tty, const std::string& driver, const std::string& usbDev,
                 const std::string& vendor, const std::string& product) {
        const fs::path usb = sysfs() / "devices" / "pci0000:00" / "usb1" / usbDev;
        WriteFile(usb / "idVendor", vendor + "\n");
        WriteFile(usb / "idProduct", product + "\n");
        const fs::path port = usb / (usbDev + ":1.0") / tty;
        fs::create_directories(port);
        fs::create_directory_symlink(sysfs() / "bus" / "usb-serial" / "drivers" / driver, port / "driver");
        classEntry(tty, port);
    }
    void onBoardPort(const std::string& tty) {
        const fs::path port = sysfs() / "devices" / "platform" / "serial8250" / tty;
        fs::create_directories(port);
        fs::create_directory_symlink(sysfs() / "bus" / "platform" / "drivers" / "serial8250",
                                     port / "driver");
        classEntry(tty, port);
        WriteFile(sysfs() / "class" / "tty" / tty / "type", "4\n");
    }
    void rfcomm(const std::string& tty) {
        fs::create_directories(sysfs() / "class" / "tty" / tty);
        WriteFile(dev() / tty, "");
    }
    std::string devPath(const std::string& tty) const { return (dev() / tty).string(); }

    TempDir dir;

  private:
    void classEntry(const std::string& tty, const fs::path& port) {
        const fs::path entry = sysfs() / "class" / "tty" / tty;
        fs::create_directories(entry);
        fs::create_directory_symlink(port, entry / "device");
        WriteFile(dev() / tty, "");
    }
};

TEST(UsbSerialIdentity, ReadFromTheAdapterOfTheTty) {
    FakeMachine m;
    m.usbPort("ttyUSB0", "cp210x", "1-1", "10c4", "ea60");
    m.usbPort("ttyUSB1", "cp210x", "1-2", "10c4", "ea70");
    m.usbPort("ttyUSB2", "cp210x", "1-3", "zz", "ea60");
    m.onBoardPort("ttyS0");
    // A stable by-id name leads to the same adapter.
    fs::create_directories(m.dev() / "serial" / "by-id");
    fs::create_symlink(m.dev() / "ttyUSB0", m.dev() / "serial" / "by-id" / "usb-bridge-if00-port0");

    const std::string root = m.sysfs().string();
    EXPECT_EQ(UsbIdentityOfSerialDevice(root, m.devPath("ttyUSB0")), (tUsbIdentity{0x10C4, 0xEA60}));
    EXPECT_EQ(UsbIdentityOfSerialDevice(root, (m.dev() / "serial/by-id/usb-bridge-if00-port0").string()),
              (tUsbIdentity{0x10C4, 0xEA60}));
    EXPECT_EQ(UsbIdentityOfSerialDevice(root, m.devPath("ttyUSB1")), (tUsbIdentity{0x10C4, 0xEA70}));
    EXPECT_EQ(UsbIdentityOfSerialDevice(root, m.devPath("ttyUSB2")), std::nullopt);  // unreadable id
    EXPECT_EQ(UsbIdentityOfSerialDevice(root, m.devPath("ttyS0")), std::nullopt);    // not on USB
    EXPECT_EQ(UsbIdentityOfSerialDevice(root, m.devPath("ttyUSB9")), std::nullopt);  // no such device

    ComPortMap map;
    ASSERT_TRUE(map.set(3, m.devPath("ttyUSB0")));
    ASSERT_TRUE(map.set(4, m.devPath("ttyUSB1")));
    const auto fits = UsbIdentityFits(map, root, std::array{kSteuteReceiverUsbIdentity});
    EXPECT_TRUE(fits(3));
    EXPECT_FALSE(fits(4));
    EXPECT_FALSE(fits(5));
}

TEST(ComPortsOnMachine, ListFromTheComDatabaseFileAndTheSysfsTree) {
    FakeMachine m;
    m.onBoardPort("ttyS0");
    m.usbPort("ttyUSB0", "cp210x", "1-1", "10c4", "ea60");
    m.usbPort("ttyUSB1", "ftdi_sio", "1-2", "0403", "6001");
    m.rfcomm("rfcomm0");
    const std::string comDb = m.dir.file("ComDB.txt");
    WriteFile(comDb, "FF,00\r\n");
    ComPortMap map;
    ASSERT_TRUE(map.set(4, m.devPath("ttyUSB0")));
    ASSERT_TRUE(map.set(12, m.devPath("ttyUSB1")));
    ASSERT_TRUE(map.set(6, m.devPath("rfcomm0")));
    const LinuxSystemInfo info(m.sysfs().string(), comDb, [&](const std::string& path) {
        return map.comOf(m.devPath(fs::path(path).filename().string())).value_or(0);
    });
    map.set(1, m.devPath("ttyS0"));

    tComPortList list;
    std::vector<int> probed;
    std::unique_ptr<tSteuteReceiver> receiver;
    list.GetComPorts(true, info,
                     {&receiver,
                      [&](int com) {
                          probed.push_back(com);
                          return std::unique_ptr<tSteuteReceiver>();
                      },
                      UsbIdentityFits(map, m.sysfs().string(), std::array{kSteuteReceiverUsbIdentity})});
    EXPECT_EQ(list.ComDBStr, "FF,00");
    EXPECT_EQ(list.Entries[0].Text, "COM 1 (plugged)");
    EXPECT_EQ(list.Entries[3].Text, "COM 4 (plugged)");
    EXPECT_EQ(list.Entries[5].Text, "COM 6 (plugged)");
    EXPECT_EQ(list.Entries[1].Text, "COM 2 (occupied)");
    EXPECT_EQ(list.Entries[11].Text, "COM 12");
    ASSERT_EQ(list.BthPorts.size(), 1u);
    EXPECT_EQ(list.BthPorts[0].Text, "BthModem0|COM6");
    EXPECT_EQ(list.BthPorts[0].Port, 6);
    // Only the cp210x bridge of the receiver's identity was probed.
    EXPECT_EQ(probed, (std::vector<int>{4}));
    EXPECT_EQ(receiver, nullptr);
}

// The steute receiver simulated on ptys that the COM map names.
class SteuteProbe : public ::testing::Test {
  protected:
    void SetUp() override { SteuteComPort = 0; }
    void TearDown() override {
        receiver.reset();
        SteuteComPort = 0;
    }

    tSteuteProbe Probe(std::function<bool(int)> fits = {}) {
        return {&receiver,
                [this](int com) {
                    ++probes;
                    auto comm = std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map);
                    comm->SetEnterTimeout(200);
                    return std::make_unique<tSteuteReceiver>(com, poster, clock, &loop, std::move(comm));
                },
                std::move(fits)};
    }
    void Lines(std::vector<std::string> lines) { machine.lines = std::move(lines); }

    SerialCommLines machine;
    ComPortMap map;
    RecordingPoster poster;
    FakeClock clock;
    HeadlessMainLoop loop{clock};
    std::unique_ptr<tSteuteReceiver> receiver;
    tComPortList list;
    int probes = 0;
};

TEST_F(SteuteProbe, FirstAnsweringBridgeGetsTheReceiverAndASecondIsNotProbed) {
    SteuteReceiverSimulator silent, first, second;
    silent.setAnswersVersion(false);
    ASSERT_TRUE(map.set(3, silent.devicePath()));
    ASSERT_TRUE(map.set(4, first.devicePath()));
    ASSERT_TRUE(map.set(5, second.devicePath()));
    Lines({"\\Device\\Silabser0|COM3", "\\Device\\Silabser1|COM4", "\\Device\\Silabser2|COM5"});
    list.FillListComPorts_3_256(machine, Probe());
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->Port(), 4);
    EXPECT_EQ(SteuteComPort.load(), 4);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(second.versionRequests(), 0u);

    // Filled again: the working receiver stays, nothing is probed.
    list.FillListComPorts_3_256(machine, Probe());
    EXPECT_EQ(receiver->Port(), 4);
    EXPECT_EQ(probes, 2);
}

TEST_F(SteuteProbe, AdapterOfAnotherIdentityIsNeverProbed) {
    SteuteReceiverSimulator other, steute;
    ASSERT_TRUE(map.set(3, other.devicePath()));
    ASSERT_TRUE(map.set(4, steute.devicePath()));
    Lines({"\\Device\\Silabser0|COM3", "\\Device\\Silabser1|COM4"});
    list.FillListComPorts_3_256(machine, Probe([](int com) { return com == 4; }));
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->Port(), 4);
    EXPECT_EQ(other.versionRequests(), 0u);
}

TEST_F(SteuteProbe, ReceiverIsFreedWhenItsOwnPortIsGone) {
    SteuteReceiverSimulator steute, other;
    other.setAnswersVersion(false);
    ASSERT_TRUE(map.set(4, steute.devicePath()));
    ASSERT_TRUE(map.set(7, other.devicePath()));
    Lines({"\\Device\\Silabser1|COM4"});
    list.FillListComPorts_3_256(machine, Probe());
    ASSERT_NE(receiver, nullptr);

    // Its bridge is gone, another bridge is present: the receiver goes.
    Lines({"\\Device\\Silabser2|COM7"});
    list.FillListComPorts_3_256(machine, Probe([](int) { return false; }));
    EXPECT_EQ(receiver, nullptr);
    EXPECT_EQ(SteuteComPort.load(), 0);

    // And with no bridge at all.
    Lines({"\\Device\\Silabser1|COM4"});
    list.FillListComPorts_3_256(machine, Probe());
    ASSERT_NE(receiver, nullptr);
    Lines({});
    list.FillListComPorts_3_256(machine, Probe());
    EXPECT_EQ(receiver, nullptr);
}

TEST_F(SteuteProbe, ProgramProbeLeavesAPortWithoutTheReceiversUsbIdentityAlone) {
    SteuteReceiverSimulator steute;  // a pty: no USB adapter behind it
    ASSERT_TRUE(map.set(4, steute.devicePath()));
    Lines({"\\Device\\Silabser1|COM4"});
    list.FillListComPorts_3_256(machine, DefaultSteuteProbe(receiver, poster, clock, &loop, map));
    EXPECT_EQ(receiver, nullptr);
    EXPECT_EQ(steute.versionRequests(), 0u);
}

TEST(EnumComPorts12OnPty, APtyMappedToCom1IsListedAMissingPathIsNot) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ComPortMap map;
    ASSERT_TRUE(map.set(1, name));
    ASSERT_TRUE(map.set(2, "/dev/quorix-no-such-port"));
    EXPECT_EQ(EnumComPorts_1_2(map), (std::vector<std::string>{"COM1"}));

    // A port another user of the serial component holds is not offered.
    TComm holder(std::make_unique<TermiosSerialPort>(), map);
    holder.SetPort(1);
    ASSERT_TRUE(holder.Open());
    EXPECT_TRUE(EnumComPorts_1_2(map).empty());
    holder.Close();
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace quorix::test
