#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "engine/datamodule/TD.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/workers/DeviceTimerThread.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/DiagLog.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/serial/ComPortMap.h"
#include "sim/ftdi/SimFtBus.h"
#include "sim/steute/SteuteReceiverSimulator.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/engine/datamodule/ShippedLanguage.h"
#include "tests/foundation/SerialCommLines.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

using test::WaitUntil;

// The main loop with a look at the device set each time it is pumped: what
// a message handled in that pump would meet.
class WatchedLoop final : public MainLoop {
  public:
    explicit WatchedLoop(MainLoop& inner) : inner_(inner) {}
    void post(Task task) override { inner_.post(std::move(task)); }
    void pumpFor(std::chrono::milliseconds duration) override {
        watch();
        inner_.pumpFor(duration);
    }
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) override {
        watch();
        return inner_.pumpUntil(done, bound);
    }
    TimerId startTimer(std::chrono::milliseconds interval, Task onTick) override {
        return inner_.startTimer(interval, std::move(onTick));
    }
    void stopTimer(TimerId id) override { inner_.stopTimer(id); }

    std::function<void()> onPump;

  private:
    void watch() {
        if (onPump) onPump();
    }
    MainLoop& inner_;
};

// A data module over a simulated FTDI bus, with COM1/COM2 as the test says
// and a pass hook the test controls.
// A pty standing for a gauge's serial device, for the test to enter in
// PORTS.INI; the program-wide COM map is put back as it was when it goes.
struct PtyComPort {
    PtyComPort() {
        int slave = -1;
        if (::openpty(&master, &slave, name.data(), nullptr, nullptr) == 0) ::close(slave);
    }
    ~PtyComPort() {
        if (master >= 0) ::close(master);
        ComPortMap::global().reset();
        for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
    }
    PtyComPort(const PtyComPort&) = delete;
    PtyComPort& operator=(const PtyComPort&) = delete;
    bool ok() const { return master >= 0; }

    int master = -1;
    std::array<char, 256> name{};
    const std::map<int, std::string> savedMap = ComPortMap::global().entries();
};

// The ports of the set's serial gauges, in the set's order.
std::vector<std::string> Rs232Ports(const TD& d) {
    std::vector<std::string> ports;
    for (int i = 0; i < d.LstDevices.Count(); ++i)
        if (d.LstDevices.At(i).InterfaceType_ == itRS232) ports.push_back(d.LstDevices.At(i).PortName());
    return ports;
}

class DeviceSetTest : public test::DataModuleTest {
  protected:
    void TearDown() override { FrmDiag().Diagnose = false; }

    // The station's messages, loop and boxes, each gauge's pass ending at
    // once without reading: for a set whose ports are real.
    tDataModuleEnv quietPassEnv() {
        tDataModuleEnv e = env();
        e.poster = &poster;
        e.loop = &loop;
        e.messageBoxes = &boxes;
        e.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
        return e;
    }

    // `translator`: the operator's language (none: the source language).
    std::unique_ptr<TD> makeD(MainLoop* mainLoop = nullptr, const tTranslator* translator = nullptr) {
        tDataModuleEnv e = env();
        if (translator != nullptr) e.translator = translator;
        e.poster = &poster;
        e.loop = mainLoop != nullptr ? mainLoop : &loop;
        e.ftBus = &bus;
        e.openableCom12 = [this] { return com12; };
        e.messageBoxes = &boxes;
        e.pass = [this](tDevice& d, int i, tDeviceWorkEnv& w) { return pass ? pass(d, i, w) : true; };
        return std::make_unique<TD>(e);
    }

    static void build(TD& d) { d.GetDevices(true, true, false, false, true, false, true); }

    std::string stationFile(TD& d) { return iniText(d.Settings.QzcFileName); }

    static bool HasLine(const std::vector<std::string>& lines, std::string_view part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    RecordingPoster poster;
    HeadlessMainLoop loop{clock};
    SimFtBus bus{clock};
    std::vector<int> com12{1, 2};
    ScriptedMessageBoxes boxes;
    std::function<bool(tDevice&, int, tDeviceWorkEnv&)> pass;
    std::atomic<int> passes{0};
};

// ---- Building from the hardware ------------------------------------------

TEST_F(DeviceSetTest, SerialPortsAndFtdiCablesBecomeDevicesTransceiversDoNot) {
    bus.plug("FT000001", "KZ-I");
    bus.plug("FT000002", " ELIAS FM2");
    bus.plug("FT000003", "Something else");
    bus.plug("", "KZ-I");  // without serial number: never a device
    auto d = makeD();
    d->Settings.ShowCom[1] = false;  // COM2 opens but is not searched
    build(*d);

    ASSERT_EQ(d->LstDevices.Count(), 2);
    const tDevice& com1 = d->LstDevices.At(0);
    EXPECT_EQ(com1.InterfaceType_, itRS232);
    EXPECT_EQ(com1.PortName(), "COM1");
    EXPECT_EQ(com1.LstDeviceDescrIndex, 0);  // "UNDEF" until the station file says
    const tDevice& cable = d->LstDevices.At(1);
    EXPECT_EQ(cable.InterfaceType_, itFTD2USB);
    EXPECT_EQ(cable.LstDeviceIndex, 1);
    ASSERT_NE(cable.DeviceDescr, nullptr);
    EXPECT_EQ(cable.DeviceDescr->Data.KabelKennung, "KZ-I");
    EXPECT_EQ(d->KnownFTDeviceCount, 1);
    EXPECT_EQ(d->LstFM2Transceivers.size(), 1u);
    EXPECT_EQ(d->LstRS232Devices.size(), 1u);
    EXPECT_FALSE(d->AllStopped.load());
    EXPECT_TRUE(d->TimerCtrlTimer().Enabled());

    d->ClearDevices();
    EXPECT_EQ(d->LstDevices.Count(), 0);
    EXPECT_TRUE(d->LstFM2Transceivers.empty());
    EXPECT_TRUE(d->LstFTD2Devices_.empty());
    EXPECT_FALSE(d->TimerCtrlTimer().Enabled());
    EXPECT_TRUE(d->TmpSaved);
}

// PORTS.INI is read again at every rebuild: a COM number given a device
// since the last one is searched at the next, one taken out is gone, with
// no restart. Without an entry no number stands for a device.
TEST_F(DeviceSetTest, EveryRebuildReadsPortsIniAgain) {
    const PtyComPort pty;
    ASSERT_TRUE(pty.ok());
    const char* name = pty.name.data();
    tDataModuleEnv e = quietPassEnv();
    TD d(e);
    const auto rs232Ports = [&d] { return Rs232Ports(d); };
    d.GetDevices(true, false, false, false, false, false, false);
    EXPECT_TRUE(rs232Ports().empty());

    ASSERT_TRUE(WriteComPortEntry(dataDir(), 2, name));
    d.ClearDevices();
    d.GetDevices(true, false, false, false, false, false, false);
    EXPECT_EQ(rs232Ports(), std::vector<std::string>{"COM2"});

    ASSERT_TRUE(WriteComPortEntry(dataDir(), 2, ""));
    d.ClearDevices();
    d.GetDevices(true, false, false, false, false, false, false);
    EXPECT_TRUE(rs232Ports().empty());
    d.ClearDevices();
}

// A PORTS.INI that cannot be read at a rebuild (replaced by hand, a failing
// disk) keeps the COM numbers read before: the gauge at COM2 stays in the
// set. The operator is told once, and again only after it read again.
TEST_F(DeviceSetTest, AnUnreadablePortsIniKeepsTheComNumbersReadBefore) {
    namespace fs = std::filesystem;
    const PtyComPort pty;
    ASSERT_TRUE(pty.ok());
    const char* name = pty.name.data();
    tDataModuleEnv e = quietPassEnv();
    TD d(e);
    const auto rs232Ports = [&d] { return Rs232Ports(d); };
    const auto notices = [&] {
        std::size_t n = 0;
        for (const WindowMessage& m : poster.messagesOf(WM_ERRORMSG))
            if (m.lParam < 0 && m.payload.find("PORTS.INI") != std::string::npos) ++n;
        return n;
    };
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 2, name));
    d.GetDevices(true, false, false, false, false, false, false);
    ASSERT_EQ(rs232Ports(), std::vector<std::string>{"COM2"});

    const std::string ports = PortsIniPath(dataDir());
    fs::rename(ports, ports + ".moved");
    fs::create_directory(ports);  // not a file
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        d.ClearDevices();
        d.GetDevices(true, false, false, false, false, false, false);
        EXPECT_EQ(rs232Ports(), std::vector<std::string>{"COM2"});
        EXPECT_EQ(notices(), 1u);
    }

    fs::remove(ports);
    fs::rename(ports + ".moved", ports);
    d.ClearDevices();
    d.GetDevices(true, false, false, false, false, false, false);
    fs::remove(ports);
    fs::create_directory(ports);
    d.ClearDevices();
    d.GetDevices(true, false, false, false, false, false, false);
    EXPECT_EQ(notices(), 2u);
    d.ClearDevices();
}

// A steute receiver plugged in while the program runs is found at the next
// rebuild, as at the start: the build looks for it on the serial ports
// again, and the presses of its switches arrive. The receiver is the
// simulator on a pty, which the fake sysfs tree gives the USB identity of
// the receiver's adapter.
TEST_F(DeviceSetTest, ASteuteReceiverPluggedInAfterTheStartIsFoundAtTheNextRebuild) {
    namespace fs = std::filesystem;
    sim::SteuteReceiverSimulator receiver;
    const fs::path sys = fs::path(dir.path()) / "sys";
    const fs::path usb = sys / "devices" / "pci0000:00" / "usb1" / "1-1";
    const fs::path port = usb / "1-1:1.0" / "ttyUSB0";
    fs::create_directories(port);
    writeFile((usb / "idVendor").string(), "10c4\n");
    writeFile((usb / "idProduct").string(), "ea60\n");
    const fs::path tty = sys / "class" / "tty" / fs::canonical(receiver.devicePath()).filename();
    fs::create_directories(tty);
    fs::create_directory_symlink(port, tty / "device");
    const auto savedMap = ComPortMap::global().entries();
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 4, receiver.devicePath()));

    test::SerialCommLines machine;
    tDataModuleEnv e = quietPassEnv();
    e.openableCom12 = [] { return std::vector<int>{}; };
    e.systemInfo = &machine;
    e.sysfsRoot = sys.string();
    TD d(e);
    // The start: the receiver is not plugged in yet.
    ReloadComPortMap(dataDir());
    d.GetComPorts(true);
    d.GetDevices(true, false, false, false, false, false, false);
    EXPECT_FALSE(d.SteuteReceiverPresent());
    EXPECT_EQ(receiver.versionRequests(), 0u);

    machine.lines = {"\\Device\\Silabser0|COM4"};
    d.ClearDevices();
    d.GetDevices(true, false, false, false, false, false, false);
    EXPECT_TRUE(d.SteuteReceiverPresent()) << "the rebuild did not look for the receiver";
    receiver.press(0x123456);
    EXPECT_TRUE(poster.waitFor(
        [](const WindowMessage& m) { return m.msg == WM_STEUTEMESSAGE && m.lParam == 0x123456; }, 5000ms));
    d.ClearDevices();

    ComPortMap::global().reset();
    for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
}

TEST_F(DeviceSetTest, FtdiCablesRefusedToThisUserAreSaidOnceWithTheUdevRule) {
    bus.plug("FT000001", "KZ-I");
    auto refused = bus.plug("FT000002", "KZ-I");
    refused->failNext(SimFtCall::ListSerialNumber, FT_NO_ACCESS, 1'000'000);
    refused->failNext(SimFtCall::ListDescription, FT_NO_ACCESS, 1'000'000);
    com12 = {};
    FrmDiag().Diagnose = true;
    FrmDiag().takeWindowLines();
    auto d = makeD();
    build(*d);
    EXPECT_EQ(d->LstDevices.Count(), 1);
    EXPECT_EQ(d->RefusedFTDeviceCount, 1);
    const auto general = [&] {
        std::vector<WindowMessage> out;
        for (const auto& m : poster.messagesOf(WM_ERRORMSG))
            if (m.lParam == -1) out.push_back(m);
        return out;
    };
    ASSERT_EQ(general().size(), 1u);
    const WindowMessage m = general()[0];
    EXPECT_GE(m.wParam, 100) << "shown as an error";
    EXPECT_EQ(m.generation, d->Generation());
    EXPECT_NE(m.payload.find("99-quorix-ftdi.rules"), std::string::npos) << m.payload;
    EXPECT_EQ(d->ErrorTxt, m.payload) << "the window's message box shows the general error text";
    EXPECT_TRUE(HasLine(FrmDiag().takeWindowLines(), "may not open them"));

    // Every later build finds the same cable refused: said no more.
    d->ClearDevices();
    build(*d);
    EXPECT_EQ(general().size(), 1u);
    EXPECT_FALSE(HasLine(FrmDiag().takeWindowLines(), "may not open them"));

    // The rule installed, then missing again: said again.
    refused->failNext(SimFtCall::ListSerialNumber, FT_NO_ACCESS, 0);
    refused->failNext(SimFtCall::ListDescription, FT_NO_ACCESS, 0);
    d->ClearDevices();
    build(*d);
    EXPECT_EQ(d->RefusedFTDeviceCount, 0);
    EXPECT_EQ(d->LstDevices.Count(), 2);
    refused->failNext(SimFtCall::ListSerialNumber, FT_NO_ACCESS, 1'000'000);
    refused->failNext(SimFtCall::ListDescription, FT_NO_ACCESS, 1'000'000);
    d->ClearDevices();
    build(*d);
    EXPECT_EQ(general().size(), 2u);
    d->ClearDevices();
    d.reset();

    // In the operator's language; the commands are the same in every one.
    for (const char* language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        test::ShippedLanguage shipped{language};
        auto spoken = makeD(nullptr, &shipped.translator);
        poster.clear();
        build(*spoken);
        ASSERT_EQ(general().size(), 1u);
        const std::string said = general()[0].payload;
        EXPECT_EQ(said.rfind(std::string(language) == "English"
                                 ? "1 FTDI cable(s) present, but this user may not open them."
                                 : "1 FTDI-Kabel vorhanden, die dieser Benutzer nicht öffnen darf.",
                             0),
                  0u)
            << said;
        EXPECT_NE(said.find("sudo udevadm control --reload-rules\n"), std::string::npos) << said;
        EXPECT_NE(said.find(std::string(language) == "English" ? "(then log out and in again)"
                                                               : "(danach ab- und wieder anmelden)"),
                  std::string::npos)
            << said;
        // The log keeps the English words.
        EXPECT_TRUE(HasLine(FrmDiag().takeWindowLines(), "may not open them"));
        spoken->ClearDevices();
    }
}

TEST_F(DeviceSetTest, EachClearStartsANewGeneration) {
    auto d = makeD();
    build(*d);
    const auto first = d->Generation();
    d->ClearDevices();
    EXPECT_EQ(d->Generation(), first + 1);
}

// ---- Workers of the data module -------------------------------------------

TEST_F(DeviceSetTest, WorkersRunThePassAndAClearStopsThem) {
    com12 = {1, 2};
    auto d = makeD();
    build(*d);
    ASSERT_EQ(d->LstDevices.Count(), 2);
    const TD* module = d.get();
    pass = [this, module](tDevice&, int, tDeviceWorkEnv& w) {
        // The pass sees the data module's environment.
        if (&w.Context == module) passes.fetch_add(1);
        return true;
    };
    d->StartAllDevices(true, false);
    EXPECT_EQ(d->Workers().ThreadsRunningCnt(), 2);
    EXPECT_TRUE(WaitUntil([&] { return passes.load() >= 4; }));
    d->ClearDevices();
    EXPECT_EQ(d->Workers().ThreadsRunningCnt(), 0);
    EXPECT_EQ(d->LstDevices.Count(), 0);
}

// Another description for a running device: its worker reads the
// description in every pass, so the change waits for the worker to stop, the
// port is opened anew (on the new line settings) and the worker runs again
// with the new description.
TEST_F(DeviceSetTest, ANewDescriptionIsTakenWithTheWorkerStopped) {
    com12 = {1};
    auto d = makeD();
    build(*d);
    ASSERT_EQ(d->LstDevices.Count(), 1);
    tDevice& dev = d->LstDevices.At(0);
    const int other = dev.LstDeviceDescrIndex == 1 ? 2 : 1;
    const tDeviceDescr* wanted = d->Catalogue().At(itRS232, other);
    ASSERT_NE(wanted, nullptr);
    std::atomic<const tDeviceDescr*> seen{nullptr};
    pass = [&](tDevice& device, int, tDeviceWorkEnv&) {
        // What a pass reads of the description.
        seen = device.DeviceDescr;
        (void)device.LstDeviceDescrIndex;
        (void)device.ValueFormat.Get();
        passes.fetch_add(1);
        return true;
    };
    d->StartAllDevices(true, false);
    ASSERT_TRUE(WaitUntil([&] { return passes.load() >= 3; }));
    const bool wasOpen = dev.IsOpen.load();
    ASSERT_TRUE(d->ChangeDescription(0, other));
    EXPECT_EQ(dev.DeviceDescr, wanted);
    EXPECT_EQ(dev.LstDeviceDescrIndex, other);
    EXPECT_EQ(dev.DeviceDescription, wanted->Data.KabelKennung);
    EXPECT_EQ(dev.IsOpen.load(), wasOpen) << "the port is as it was";
    EXPECT_EQ(d->Workers().ThreadsRunningCnt(), 1) << "the worker runs again";
    EXPECT_TRUE(WaitUntil([&] { return seen.load() == wanted; }));
    d->ClearDevices();
}

TEST_F(DeviceSetTest, AClearWaitsForAStuckPassBeforeItFreesTheDevice) {
    com12 = {1};
    auto d = makeD();
    build(*d);
    std::atomic<bool> inPass{false};
    std::atomic<bool> release{false};
    std::atomic<int> touched{0};
    pass = [&](tDevice& device, int, tDeviceWorkEnv&) {
        inPass = true;
        WaitUntil([&] { return release.load(); }, 20s);
        // Freed memory here is what ASan would catch.
        device.ActMesswertParam = touched.fetch_add(1) + 1;
        return true;
    };
    d->StartAllDevices(true, false);
    ASSERT_TRUE(WaitUntil([&] { return inPass.load(); }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(2500ms);
        release = true;
    });
    const auto start = Steady::now();
    d->ClearDevices();
    const auto took = Steady::now() - start;
    releaser.join();
    EXPECT_GE(took, 2000ms);
    EXPECT_EQ(touched.load(), 1);
    EXPECT_EQ(d->LstDevices.Count(), 0);
}

// Cancel's undo waits for a gauge's stuck worker (ChangeHeldOrLater). Once
// that worker has ended, a change held on the other gauge (whose stop reaps
// it) leaves the undo alone: the look makes it and starts the worker again,
// or a change held on the gauge itself (the dialog opening on it) makes it
// and counts the worker as measuring. The gauge never stays without its
// worker.
TEST_F(DeviceSetTest, AnUndoWaitingForAStuckWorkerStartsItAgainAfterAnotherGaugesChange) {
    enum Road { Look, OwnChange };
    for (const Road road : {Look, OwnChange}) {
        SCOPED_TRACE(road == Look ? "the look" : "a change held on the gauge");
        com12 = {1, 2};
        auto d = makeD();
        build(*d);
        ASSERT_EQ(d->LstDevices.Count(), 2);
        std::atomic<bool> hang{true};
        std::atomic<bool> inHang{false};
        std::atomic<int> passesOfGauge{0};
        pass = [&](tDevice&, int idx, tDeviceWorkEnv&) {
            if (idx != 0) return true;
            passesOfGauge.fetch_add(1);
            inHang = hang.load();
            WaitUntil([&] { return !hang.load(); }, 20s);
            return true;
        };
        d->StartAllDevices(true, false);
        ASSERT_TRUE(WaitUntil([&] { return inHang.load(); }));
        tDevice& gauge = d->LstDevices.At(0);
        bool undone = false;
        EXPECT_FALSE(d->ChangeHeldOrLater(0, [&](tDevice&) { undone = true; }));
        ASSERT_TRUE(d->ChangeWaiting(0));
        const tDeviceTimerThread* stuck = gauge.Thread_;
        ASSERT_NE(stuck, nullptr);
        hang = false;
        ASSERT_TRUE(WaitUntil([&] { return stuck->Ended(); }));
        ASSERT_TRUE(d->ChangeHeld(1, false, [](tDevice&) {}));
        EXPECT_FALSE(undone && !gauge.ThreadRunning.load())
            << "the other gauge's change made the undo and left the gauge without its worker";
        if (road == Look) {
            clock.advance(static_cast<std::uint64_t>(tDeviceWorkers::kEndedLook.count()));
            loop.runPending();
        } else {
            ASSERT_TRUE(d->ChangeHeld(0, false, [](tDevice&) {}));
        }
        EXPECT_TRUE(undone);
        EXPECT_FALSE(d->ChangeWaiting(0));
        EXPECT_TRUE(gauge.ThreadRunning.load()) << "the gauge's worker was not started again";
        const int seen = passesOfGauge.load();
        EXPECT_TRUE(WaitUntil([&] { return passesOfGauge.load() > seen; })) << "the gauge does not measure";
        d->ClearDevices();
        pass = nullptr;
    }
}

// ---- The station file ------------------------------------------------------

TEST_F(DeviceSetTest, StationFileRoundTripKeepsLinksPortsAndDeviceSettings) {
    auto d = makeD();
    d->Settings.ShowCom[1] = false;
    build(*d);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    ASSERT_TRUE(d->CreateNewBThComDevice());
    ASSERT_TRUE(d->CreateNewSteuteDevice(0x123456));
    ASSERT_EQ(d->LstDevices.Count(), 4);
    d->LstBThComDevices[0]->StoredPort = 5;
    d->LstBThComDevices[1]->StoredPort = 6;
    d->LstDevices.At(0).DeviceName = "Left caliper";
    d->LstDevices.At(2).DeviceName = "Right";
    d->XlsGlobVorlage = "Template.xlt";
    ASSERT_TRUE(d->SaveQzcToIni(false));

    const std::string bytes = test::readBytes(d->Settings.QzcFileName);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string text = stationFile(*d);
    for (const char* part :
         {"[BThCOM_0]", "[BThCOM_1]", "BThComDeviceCount=2", "SteuteDeviceCount=1", "AntDeviceCount=0",
          "FM2DeviceCount=0", "ShowCom2=0", "XlsGlobVorlage=Template.xlt"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    d->ClearDevices();
    d->TmpSaved = false;  // read the station file alone
    d->Settings.ShowCom[1] = true;
    // COM2 opens: only the station's COM choice, read before the serial
    // devices are made, keeps it out of the set.
    com12 = {1, 2};
    d->XlsGlobVorlage.clear();
    build(*d);
    EXPECT_FALSE(d->Settings.ShowCom[1]);
    EXPECT_EQ(d->XlsGlobVorlage, "Template.xlt");
    ASSERT_EQ(d->LstBThComDevices.size(), 2u);
    EXPECT_EQ(d->LstBThComDevices[0]->StoredPort, 5);
    EXPECT_EQ(d->LstBThComDevices[1]->StoredPort, 6);
    ASSERT_EQ(d->LstSteuteDevices.size(), 1u);
    EXPECT_EQ(d->LstSteuteDevices[0]->Adr, 0x123456);
    EXPECT_TRUE(d->SteuteDeviceExists(0x123456));
    ASSERT_EQ(d->LstDevices.Count(), 4);
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, "Left caliper");
    // Steute devices are made before Bluetooth devices in a build.
    EXPECT_EQ(d->LstDevices.At(1).InterfaceType_, itSteute);
    EXPECT_EQ(d->LstDevices.At(2).InterfaceType_, itBThCom);
    // The link knows the number its device got when it was appended.
    EXPECT_EQ(d->LstSteuteDevices[0]->Global_LstDeviceIndex, 1);
    EXPECT_EQ(d->LstBThComDevices[1]->Global_LstDeviceIndex, 3);
}

TEST_F(DeviceSetTest, OlderFilesWithOneSharedBluetoothSectionGiveEveryLinkThatPort) {
    auto d = makeD();
    writeIni(d->Settings.QzcFileName, "[DEFAULT]\r\nBThComDeviceCount=2\r\n[BThCOM_]\r\nCommPort=7\r\n");
    build(*d);
    ASSERT_EQ(d->LstBThComDevices.size(), 2u);
    EXPECT_EQ(d->LstBThComDevices[0]->StoredPort, 7);
    EXPECT_EQ(d->LstBThComDevices[1]->StoredPort, 7);
    // Saved again, each keeps its own section.
    d->LstBThComDevices[1]->StoredPort = 8;
    ASSERT_TRUE(d->SaveQzcToIni(false));
    const std::string text = stationFile(*d);
    EXPECT_NE(text.find("[BThCOM_0]\r\nCommPort=7"), std::string::npos);
    EXPECT_NE(text.find("[BThCOM_1]\r\nCommPort=8"), std::string::npos);
}

TEST_F(DeviceSetTest, LinkCountsFromTheFileAreTakenWithinBounds) {
    struct Case {
        const char* count;
        std::size_t links;
    };
    for (const Case c : {Case{"-4", 0}, Case{"abc", 0}, Case{"3", 3}}) {
        SCOPED_TRACE(c.count);
        auto d = makeD();
        writeIni(d->Settings.QzcFileName, std::string("[DEFAULT]\r\nSteuteDeviceCount=") + c.count + "\r\n");
        build(*d);
        EXPECT_EQ(d->LstSteuteDevices.size(), c.links);
        d.reset();
    }
}

TEST_F(DeviceSetTest, AfterAClearTheTemporaryFileIsLaidOverTheStationFile) {
    auto d = makeD();
    build(*d);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    d->LstDevices.At(d->LstDevices.Count() - 1).DeviceName = "Saved";
    ASSERT_TRUE(d->SaveQzcToIni(false));
    d->LstDevices.At(d->LstDevices.Count() - 1).DeviceName = "Changed, not saved";

    d->ClearDevices();
    ASSERT_TRUE(d->TmpSaved);
    build(*d);
    ASSERT_EQ(d->LstBThComDevices.size(), 1u);
    EXPECT_EQ(d->LstDevices.At(d->LstDevices.Count() - 1).DeviceName, "Changed, not saved");
    EXPECT_NE(stationFile(*d).find("DeviceName=Saved"), std::string::npos);
}

// A temporary station file that cannot be written (its replacement blocked,
// or the file unreadable and not removable) must not take the set back to
// the one last written: the next build sets the devices up as they ran, and
// the operator is told. Once the folder takes the file again it is written.
TEST_F(DeviceSetTest, AFailedTemporarySaveStillRebuildsTheRunningConfiguration) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& tmp)> block;
        std::function<void(const std::string& tmp)> unblock;
        // The reason in the operator's language (the data module's source
        // language here), where it is one of our own.
        const char* shownWhy = "";
    };
    const Case cases[] = {
        {"ReplacementBlocked", [](const std::string& tmp) { fs::create_directory(atomicTempName(tmp)); },
         [](const std::string& tmp) { fs::remove(atomicTempName(tmp)); }},
        {"Unreadable",
         [](const std::string& tmp) {
             fs::remove(tmp);
             fs::create_directories(tmp + "/inside");
         },
         [](const std::string& tmp) { fs::remove_all(tmp); }, "\nnicht lesbar\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeD();
        const auto last = [&d]() -> tDevice& { return d->LstDevices.At(d->LstDevices.Count() - 1); };
        build(*d);
        ASSERT_TRUE(d->CreateNewBThComDevice());
        last().DeviceName = "Written";
        d->ClearDevices();
        ASSERT_TRUE(d->TmpSaved);
        build(*d);
        ASSERT_EQ(last().DeviceName, "Written");
        ASSERT_TRUE(d->CreateNewBThComDevice());
        last().DeviceName = "Added since";

        const std::string tmp = d->TmpQzcFileName();
        c.block(tmp);
        boxes.shown.clear();
        d->ClearDevices();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].find("Datei nicht gespeichert!\n" + tmp), std::string::npos)
            << boxes.shown[0];
        EXPECT_NE(boxes.shown[0].find("bleiben für den nächsten Aufbau erhalten"), std::string::npos)
            << boxes.shown[0];
        EXPECT_NE(boxes.shown[0].find(c.shownWhy), std::string::npos) << boxes.shown[0];
        build(*d);
        ASSERT_EQ(d->LstBThComDevices.size(), 2u);
        EXPECT_EQ(last().DeviceName, "Added since");

        c.unblock(tmp);
        boxes.shown.clear();
        d->ClearDevices();
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_NE(iniText(tmp).find("DeviceName=Added since"), std::string::npos);
        build(*d);
        EXPECT_EQ(last().DeviceName, "Added since");
        d.reset();
        fs::remove(tmp);
    }
}

// At the program's end a temporary station file that cannot be written is
// lost with the process: no next build reads what is held in memory. The log
// says so, no box is shown from inside the end, and the operator's text
// (which says so too, never that the settings are kept) waits for the window
// that can still show it.
TEST_F(DeviceSetTest, AFailedKeepAtTheProgramsEndIsSaidAsLost) {
    namespace fs = std::filesystem;
    auto d = makeD();
    build(*d);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    const std::string tmp = d->TmpQzcFileName();
    fs::create_directory(atomicTempName(tmp));
    boxes.shown.clear();
    FrmDiag().Diagnose = true;
    FrmDiag().takeWindowLines();
    d->ProgramEnds();
    d->ClearDevices();
    FrmDiag().Diagnose = false;
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
    const std::string& notice = d->EndNotice();
    EXPECT_NE(notice.find("Datei nicht gespeichert!\n" + tmp), std::string::npos) << notice;
    EXPECT_NE(notice.find("gehen mit dem Programmende verloren"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("erhalten"), std::string::npos) << notice;
    std::string log;
    for (const auto& line : FrmDiag().takeWindowLines()) log += line + "\n";
    EXPECT_NE(log.find("the running configuration is lost with the program's end"), std::string::npos) << log;
    EXPECT_EQ(log.find("kept for the next build"), std::string::npos) << log;
    fs::remove(atomicTempName(tmp));
    d.reset();
    fs::remove(tmp);
}

TEST_F(DeviceSetTest, ABadDeviceSectionIsLoggedAndTheNextDeviceStillReads) {
    auto d = makeD();
    com12 = {};
    build(*d);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    ASSERT_TRUE(d->CreateNewBThComDevice());
    d->LstDevices.At(0).DeviceName = "First";
    d->LstDevices.At(1).DeviceName = "Second";
    ASSERT_TRUE(d->SaveQzcToIni(false));
    const std::string first = d->LstDevices.At(0).IniBlockName();
    d->ClearDevices();
    d->TmpSaved = false;

    // A request key number in the first device's section that does not
    // convert.
    std::string text = stationFile(*d);
    const auto section = text.find("[" + first + "]");
    ASSERT_NE(section, std::string::npos);
    const std::string keyName = "AnforderTasteKeyb=";
    const auto key = text.find(keyName, section);
    ASSERT_NE(key, std::string::npos);
    const auto value = key + keyName.size();
    text.replace(value, text.find("\r\n", value) - value, "99999999999999999999");
    writeIni(d->Settings.QzcFileName, text);

    FrmDiag().Diagnose = true;
    FrmDiag().takeWindowLines();
    build(*d);
    const auto lines = FrmDiag().takeWindowLines();
    ASSERT_EQ(d->LstDevices.Count(), 2);
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, "First");
    EXPECT_EQ(d->LstDevices.At(1).DeviceName, "Second");
    EXPECT_TRUE(HasLine(lines, first)) << "no log line names the section";
}

TEST_F(DeviceSetTest, AnOlderStationFileTakesTheGlobalSpreadsheetSettingsFromTheProgramIni) {
    auto d = makeD();
    writeIni(iniName(), "[DEFAULT]\r\nXlsGlobVorlage=Old.xlt\r\nXlsGlobSlct=0\r\n");
    writeIni(d->Settings.QzcFileName, "[DEFAULT]\r\nShowCom1=1\r\n");
    build(*d);
    EXPECT_EQ(d->XlsGlobVorlage, "Old.xlt");
    EXPECT_FALSE(d->XlsGlobSlct);

    // A station file that has the key keeps it, even empty.
    writeIni(d->Settings.QzcFileName, "[DEFAULT]\r\nXlsGlobVorlage=\r\n");
    d->ClearDevices();
    d->TmpSaved = false;
    build(*d);
    EXPECT_EQ(d->XlsGlobVorlage, "");
    EXPECT_TRUE(d->XlsGlobSlct);
}

// ---- New devices -----------------------------------------------------------

TEST_F(DeviceSetTest, NewRadioDevicesNeedTheirReceiver) {
    auto d = makeD();
    build(*d);
    EXPECT_FALSE(d->CreateNewFM2Device());
    EXPECT_EQ(d->LastCreateError, "Kein FM2 gefunden!");
    EXPECT_FALSE(d->CreateNewAntDevice());
    EXPECT_EQ(d->LastCreateError, "Kein Tarvoplug gefunden!");
    EXPECT_EQ(d->LstDevices.Count(), 2);
}

TEST_F(DeviceSetTest, AnFm2ChannelOpensWithTheStationsDeviceNumberAndClosesItsSelection) {
    bus.plug("FT000002", "ELIAS FM2");
    com12 = {};
    auto d = makeD();
    d->SetMessplatz(2);
    build(*d);
    ASSERT_EQ(d->LstFM2Transceivers.size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return d->LstFM2Transceivers[0]->IsOpen(); }));
    ASSERT_TRUE(d->CreateNewFM2Device());
    ASSERT_TRUE(d->CreateNewFM2Device());
    tDevice& second = d->LstDevices.At(1);
    EXPECT_EQ(second.FM2DeviceNo, 2);
    poster.clear();

    ASSERT_TRUE(DeviceOpen(second, d->Messplatz(), false, d->LinkEnv()));
    EXPECT_TRUE(second.IsOpen.load());
    EXPECT_TRUE(second.FM2Device->OpenSelected);
    EXPECT_EQ(second.FM2Device->DeviceID, 2002);
    const auto errors = poster.messagesOf(WM_ERRORMSG);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].wParam, kErrSenderOff);
    EXPECT_EQ(errors[0].lParam, 1);
    EXPECT_EQ(errors[0].generation, d->Generation());
    // Open twice changes nothing.
    EXPECT_FALSE(DeviceOpen(second, d->Messplatz(), false, d->LinkEnv()));

    DeviceClose(second, false, d->LinkEnv());
    EXPECT_FALSE(second.IsOpen.load());
    EXPECT_TRUE(second.FM2Device->OpenSelected);  // opened again at the next start
    ASSERT_TRUE(DeviceOpen(second, d->Messplatz(), false, d->LinkEnv()));
    DeviceClose(second, true, d->LinkEnv());
    EXPECT_FALSE(second.FM2Device->OpenSelected);
    const auto sym = poster.messagesOf(WM_FUNKSYM);
    ASSERT_FALSE(sym.empty());
    EXPECT_EQ(sym.back().wParam, 0);
}

TEST_F(DeviceSetTest, TheStateOfAnFm2DeviceFollowsItsTransceiverAndSender) {
    bus.plug("FT000002", "ELIAS FM2");
    com12 = {};
    auto d = makeD();
    build(*d);
    ASSERT_TRUE(WaitUntil([&] { return d->LstFM2Transceivers[0]->IsOpen(); }));
    ASSERT_TRUE(d->CreateNewFM2Device());
    tDevice& dev = d->LstDevices.At(0);
    const auto state = [&] {
        poster.clear();
        d->CtrlAllFunkStates();
        const auto m = poster.messagesOf(WM_ERRORMSG);
        return m.size() == 1 ? std::optional<WindowMessage>(m[0]) : std::nullopt;
    };
    auto m = state();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wParam, 103);
    EXPECT_EQ(m->payload, d->Texts.StrErrNotAssigned);
    EXPECT_EQ(dev.GetErrorTxt(), d->Texts.StrErrNotAssigned);

    dev.FM2Device->WasConnected = true;
    m = state();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wParam, 0);

    EXPECT_TRUE(d->CtrlAllFunksOff());
    ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
    EXPECT_FALSE(d->CtrlAllFunksOff());

    d->FreeAllFM2Transceivers();
    m = state();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wParam, 103);
    EXPECT_EQ(m->payload, d->Texts.StrErrFM2TR);
}

TEST_F(DeviceSetTest, NewDevicesTakeTheSmallestFreeNumberOfTheirKind) {
    auto d = makeD();
    com12 = {};
    build(*d);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    ASSERT_TRUE(d->CreateNewBThComDevice());
    ASSERT_TRUE(d->CreateNewBThComDevice());
    d->LstDevices.At(1).BThComDeviceNo = 7;  // number 2 is free again
    ASSERT_TRUE(d->CreateNewBThComDevice());
    EXPECT_EQ(d->LstDevices.At(3).BThComDeviceNo, 2);
    EXPECT_EQ(d->LstDevices.At(3).RequestTimeout, 30);
}

// ---- Tear-down and the station file ----------------------------------------

TEST_F(DeviceSetTest, TwoFm2GaugesKeepTheirOwnSectionsThroughSaveAndLoad) {
    bus.plug("FT000002", "ELIAS FM2");
    com12 = {};
    auto d = makeD();
    build(*d);
    ASSERT_EQ(d->LstFM2Transceivers.size(), 1u);
    ASSERT_TRUE(d->CreateNewFM2Device());
    ASSERT_TRUE(d->CreateNewFM2Device());
    d->LstDevices.At(0).DeviceName = "Left";
    d->LstDevices.At(1).DeviceName = "Right";
    d->LstDevices.At(1).Binding(dfAnforder) = {affKeyb, 3, {}};
    EXPECT_EQ(d->LstDevices.At(0).IniBlockName(), "QZ_0");
    EXPECT_EQ(d->LstDevices.At(1).IniBlockName(), "QZ_1");
    ASSERT_TRUE(d->SaveQzcToIni(false));

    // Read back through the temporary file (a rebuild) and from the station
    // file alone (the next start).
    for (const bool fromTmp : {true, false}) {
        SCOPED_TRACE(fromTmp ? "temporary file" : "station file");
        d->ClearDevices();
        if (!fromTmp) d->TmpSaved = false;
        build(*d);
        ASSERT_EQ(d->LstDevices.Count(), 2);
        const tDevice& left = d->LstDevices.At(0);
        const tDevice& right = d->LstDevices.At(1);
        EXPECT_EQ(left.DeviceName, "Left");
        EXPECT_EQ(right.DeviceName, "Right");
        EXPECT_EQ(left.FM2DeviceNo, 1);
        EXPECT_EQ(right.FM2DeviceNo, 2);
        EXPECT_NE(left.Binding(dfAnforder).Fkt, affKeyb);
        EXPECT_EQ(right.Binding(dfAnforder).Fkt, affKeyb);
        EXPECT_EQ(right.Binding(dfAnforder).TasteKeyb, 3);
        ASSERT_NE(right.FM2Device, nullptr);
        EXPECT_EQ(right.FM2Device->Global_LstDeviceIndex, 1);
    }
    EXPECT_EQ(stationFile(*d).find("[UNDEF-DEVICE]"), std::string::npos);
}

TEST_F(DeviceSetTest, AnFm2SenderIdWithLineBreaksStaysOnItsOwnLine) {
    bus.plug("FT000002", "ELIAS FM2");
    com12 = {};
    auto d = makeD();
    build(*d);
    ASSERT_TRUE(d->CreateNewFM2Device());
    ASSERT_TRUE(d->CreateNewFM2Device());
    // What a sender reported as its Id is outside input.
    d->LstFM2Devices[0]->Id = "QZ\t7\r\n[DEFAULT]\r\nFM2DeviceCount=0\r\n";
    d->LstDevices.At(1).DeviceName = "Second";
    ASSERT_TRUE(d->SaveQzcToIni(false));
    d->ClearDevices();
    d->TmpSaved = false;
    build(*d);
    ASSERT_EQ(d->LstFM2Devices.size(), 2u);
    EXPECT_EQ(d->LstFM2Devices[0]->Id, "QZ7[DEFAULT]FM2DeviceCount=0");
    ASSERT_EQ(d->LstDevices.Count(), 2);
    EXPECT_EQ(d->LstDevices.At(1).DeviceName, "Second");
}

TEST_F(DeviceSetTest, TheClearOfASetWhoseLastDeviceWasRemovedKeepsItRemoved) {
    com12 = {};
    auto d = makeD();
    build(*d);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    d->ClearDevices();  // the temporary file holds the gauge
    build(*d);
    ASSERT_EQ(d->LstBThComDevices.size(), 1u);

    // The operator deletes the gauge (its device and its link go) and
    // changes a station setting of the set now empty.
    d->LstDevices.Clear();
    d->LstBThComDevices.clear();
    d->XlsGlobVorlage = "Other.xlt";
    d->ClearDevices();
    build(*d);
    EXPECT_EQ(d->LstDevices.Count(), 0);
    EXPECT_TRUE(d->LstBThComDevices.empty());
    EXPECT_EQ(d->XlsGlobVorlage, "Other.xlt");

    // A second clear of a set already cleared keeps what the first saved.
    d->XlsGlobVorlage = "Third.xlt";
    d->ClearDevices();
    d->ClearDevices();
    build(*d);
    EXPECT_EQ(d->XlsGlobVorlage, "Third.xlt");
}

// The box of a file not written says the step that failed and its file in
// the operator's language, the system's error text as it is, and no English
// words of the log.
TEST_F(DeviceSetTest, AFileNotWrittenIsSaidInTheOperatorsLanguage) {
    struct Case {
        const char* language;
        const char* cannotCreate;  // "%1": the file, not the temporary one beside it
    };
    for (const Case& c : {Case{"English", "cannot create %1: Is a directory"},
                          Case{"Deutsch", "%1 kann nicht angelegt werden: Is a directory"}}) {
        SCOPED_TRACE(c.language);
        test::ShippedLanguage shipped{c.language};
        com12 = {};
        auto d = makeD(nullptr, &shipped.translator);
        build(*d);
        ASSERT_TRUE(d->CreateNewBThComDevice());
        for (const std::string& f : {d->Settings.QzcFileName, iniName()})
            std::filesystem::create_directories(f + ".tmp~");
        boxes.shown.clear();
        EXPECT_FALSE(d->SaveQzcToIni(false));
        EXPECT_FALSE(d->SaveToIni());
        ASSERT_EQ(boxes.shown.size(), 2u);
        const std::string notSaved =
            std::string(c.language) == "English" ? "File not saved!\n" : "Datei nicht gespeichert!\n";
        const std::vector<std::string> files{d->Settings.QzcFileName, iniName()};
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(boxes.shown[i], notSaved + files[i] + "\n" + WithDetails(c.cannotCreate, {files[i]}));
        for (const std::string& f : files) std::filesystem::remove_all(f + ".tmp~");
        d->ClearDevices();
    }
}

TEST_F(DeviceSetTest, AFileThatCannotBeWrittenIsShownAndKeptAsItWas) {
    com12 = {};
    auto d = makeD();
    build(*d);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    d->LstDevices.At(0).DeviceName = "Station";
    ASSERT_TRUE(d->SaveQzcToIni(false));
    ASSERT_TRUE(d->SaveToIni());
    d->LstDevices.At(0).DeviceName = "Kept";
    d->ClearDevices();  // the temporary file holds "Kept"
    build(*d);
    ASSERT_EQ(d->LstDevices.At(0).DeviceName, "Kept");
    ASSERT_TRUE(boxes.shown.empty());

    // Every file is written beside itself first and then put in place; a
    // folder standing where that goes makes each write fail (a full disk,
    // a folder that became read-only).
    // In the order they are written below.
    const std::vector<std::string> files{d->Settings.QzcFileName, iniName(), d->TmpQzcFileName()};
    for (const std::string& f : files) std::filesystem::create_directories(f + ".tmp~");
    const std::string station = test::readBytes(d->Settings.QzcFileName);
    const std::string program = test::readBytes(iniName());
    const std::string tmp = test::readBytes(d->TmpQzcFileName());
    d->LstDevices.At(0).DeviceName = "Unsaved";
    d->SetMessplatz(7);
    EXPECT_FALSE(d->SaveQzcToIni(false));
    EXPECT_FALSE(d->SaveToIni());
    d->ClearDevices();
    ASSERT_EQ(boxes.shown.size(), 3u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_NE(boxes.shown[i].find("Datei nicht gespeichert!"), std::string::npos) << boxes.shown[i];
        EXPECT_NE(boxes.shown[i].find(files[i]), std::string::npos) << boxes.shown[i];
    }
    EXPECT_EQ(test::readBytes(d->Settings.QzcFileName), station);
    EXPECT_EQ(test::readBytes(iniName()), program);
    EXPECT_EQ(test::readBytes(d->TmpQzcFileName()), tmp);

    // The next build sets the devices up as they ran, not as the older
    // temporary file has them.
    for (const std::string& f : files) std::filesystem::remove_all(f + ".tmp~");
    build(*d);
    ASSERT_EQ(d->LstDevices.Count(), 1);
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, "Unsaved");
}

TEST_F(DeviceSetTest, AClearKeepsHandlersOutAndNoDeviceOnAFreedLinkWhileItPumps) {
    bus.plug("FT000002", "ELIAS FM2");
    com12 = {1};
    WatchedLoop watched(loop);
    auto d = makeD(&watched);
    build(*d);
    ASSERT_TRUE(WaitUntil([&] { return d->LstFM2Transceivers[0]->IsOpen(); }));
    ASSERT_TRUE(d->CreateNewFM2Device());
    ASSERT_TRUE(d->CreateNewFM2Device());
    ASSERT_TRUE(DeviceOpen(d->LstDevices.At(1), d->Messplatz(), false, d->LinkEnv()));
    d->StartAllDevices(true, false);
    const std::uint64_t generation = d->Generation();

    int pumps = 0;
    std::vector<std::string> faults;
    watched.onPump = [&] {
        ++pumps;
        if (!d->AllStopped.load()) faults.push_back("pump " + std::to_string(pumps) + ": AllStopped not set");
        for (int i = 0; i < d->LstDevices.Count(); ++i) {
            const tFM2Device* link = d->LstDevices.At(i).FM2Device;
            if (link == nullptr) continue;
            const bool live = std::any_of(d->LstFM2Devices.begin(), d->LstFM2Devices.end(),
                                          [&](const auto& l) { return l.get() == link; });
            if (!live) faults.push_back("pump " + std::to_string(pumps) + ": device on a freed link");
        }
        // Once links go, a message of this set must read as stale.
        if (d->LstFM2Devices.size() < 2 && d->Generation() == generation)
            faults.push_back("pump " + std::to_string(pumps) + ": links freed in the old generation");
    };
    d->ClearDevices();
    watched.onPump = nullptr;
    EXPECT_GT(pumps, 0);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_FALSE(d->AllStopped.load());
    EXPECT_GT(d->Generation(), generation);
}

// The program's end or a suspend handled while the build waits for a slow
// cable clears the set under the build. The half-built set (its devices
// without their station settings yet) is saved over neither the kept
// station nor the station file, and the build adds nothing to the set that
// was cleared.
TEST_F(DeviceSetTest, AClearDuringTheBuildKeepsTheStationAndEndsTheBuild) {
    com12 = {1};
    WatchedLoop watched(loop);
    auto d = makeD(&watched);
    build(*d);
    ASSERT_EQ(d->LstDevices.Count(), 1);
    d->LstDevices.At(0).DeviceName = "Left caliper";
    ASSERT_TRUE(d->SaveQzcToIni(false));
    d->ClearDevices();
    const std::string keptTmp = test::readBytes(d->TmpQzcFileName());
    const std::string keptStation = test::readBytes(d->Settings.QzcFileName);
    ASSERT_NE(iniText(d->TmpQzcFileName()).find("DeviceName=Left caliper"), std::string::npos);

    // A cable that reads only at the second attempt: the list waits for it
    // with the main loop running, after the serial device has been made.
    bus.plug("FT000001", "KZ-I")->failNext(SimFtCall::ListDescription, FT_IO_ERROR, 1);
    bus.plug("FT000002", "KZ-I");
    int pumps = 0;
    bool savedMeanwhile = true;
    watched.onPump = [&] {
        if (pumps++ > 0) return;
        savedMeanwhile = d->SaveQzcToIni(false);
        d->ClearDevices();
    };
    build(*d);
    watched.onPump = nullptr;
    ASSERT_GT(pumps, 0) << "the build did not wait for the cable";
    EXPECT_FALSE(savedMeanwhile);
    EXPECT_TRUE(HasLine(boxes.shown, "Datei nicht gespeichert!")) << "the refused save was not told";
    // In the operator's language, not the log's.
    EXPECT_TRUE(HasLine(boxes.shown, "die Geräte werden gerade aufgebaut"));
    EXPECT_TRUE(test::readBytes(d->TmpQzcFileName()) == keptTmp) << "the half-built set was kept";
    EXPECT_TRUE(test::readBytes(d->Settings.QzcFileName) == keptStation) << "the half-built set was saved";
    EXPECT_EQ(d->LstDevices.Count(), 0) << "devices were added to the cleared set";
    EXPECT_TRUE(d->LstFTD2Devices_.empty());
    EXPECT_FALSE(d->TimerCtrlTimer().Enabled());
    EXPECT_FALSE(d->AllStopped.load());

    // The next build finds the station as it was kept, and its clear saves
    // the whole set again.
    build(*d);
    ASSERT_EQ(d->LstDevices.Count(), 3);
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, "Left caliper");
    d->ClearDevices();
    const std::string tmp = iniText(d->TmpQzcFileName());
    EXPECT_NE(tmp.find("DeviceName=Left caliper"), std::string::npos);
    EXPECT_NE(tmp.find("FT000002"), std::string::npos) << tmp;
}

TEST_F(DeviceSetTest, AReadParameterImageDoesNotOutliveTheDeviceSet) {
    com12 = {1};
    auto d = makeD();
    build(*d);
    tDevice& gauge = d->LstDevices.At(0);
    d->ParamsStore.ReadFinished(gauge, 0, d->ParamsStore.Images());
    ASSERT_TRUE(d->ParamsStore.WasReadFrom(gauge));
    d->ClearDevices();
    build(*d);
    EXPECT_EQ(d->ParamsStore.ReadFrom(), -1);
    EXPECT_FALSE(d->ParamsStore.WasReadFrom(d->LstDevices.At(0)));
}

// ---- Radio device numbers --------------------------------------------------

TEST(RadioDeviceNumber, StationTimesThousandPlusGaugeWithinSixteenBits) {
    struct Case {
        int messplatz;
        int deviceNo;
        std::optional<std::uint16_t> number;
    };
    const Case cases[] = {
        {2, 37, 2037},           {1, 1, 1001},          {64, 999, 64999},         {65, 535, 65535}, {0, 5, 5},
        {65, 536, std::nullopt}, {-1, 5, std::nullopt}, {1, 70000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.messplatz) + "/" + std::to_string(c.deviceNo));
        EXPECT_EQ(RadioDeviceNumber(c.messplatz, c.deviceNo), c.number);
    }
}

}  // namespace
}  // namespace quorix
