/*
 * Drives the engine's device link operations against simulated hardware: a gauge simulator whose
 * slave path is mapped to a COM number, and a simulated FTDI bus. Each test adds a tDevice to a
 * VectorDeviceSet, attaches a link object and a catalogue description, then calls DeviceOpen,
 * reads input through ReadPortInput directly or through tDeviceWorkers threads, and ends with
 * DeviceClose. The message poster records what the link code reports. Opening and error posting,
 * FTDI retries with pauses, splitting input into answers, dropping endless input, modem and pin
 * reads, FTDI line-setting values and Bluetooth port sections in an ini file are covered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/answers/AnswerReading.h"
#include "engine/devicelinks/BThComDevice.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/workers/DeviceWorkers.h"
#include "engine/device/FairnessGate.h"
#include "engine/devicelinks/RS232Device.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/NewIniFile.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/serial/ComPortMapFile.h"
#include "links/ftdi/FtDevice.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/ftdi/SimFtBus.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/engine/workers/WorkerTestSupport.h"
#include "tests/foundation/TempDir.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

using test::WaitUntil;

// One reading step of the device's worker: the link's input read, cut at
// the description's end characters and interpreted by the engine's own
// reading code. A device past its first moments takes its answers.
void ReadPortInput(tDevice& device, int devIdx, tDeviceLinkEnv& link) {
    device.NewCreated = false;
    test::FakeDeviceContext context;
    // A fresh context for each step; the link environment is shared with the caller.
    tDeviceWorkEnv env{.Link = link, .Context = context};
    ReadDeviceAnswer(device, devIdx, env);
}

// Records each message together with the device's error text as it stood
// when the message was posted.
class ErrorTextPoster final : public MessagePoster {
  public:
    using MessagePoster::post;
    void post(WindowMessage message) override {
        // Workers may post from their own threads, so both vectors grow under the lock.
        std::lock_guard lock(mutex);
        // The error text is read at post time, so a test can tell whether it was set before the
        // message went out.
        textAtPost.push_back(device != nullptr ? device->GetErrorTxt() : std::string());
        messages.push_back(std::move(message));
    }
    tDevice* device = nullptr;
    std::mutex mutex;
    std::vector<WindowMessage> messages;
    std::vector<std::string> textAtPost;
};

class DeviceLinksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The gauge's slave path becomes the entry for COM5, so COM5 reaches the gauge and any
        // other number, such as COM7, is not mapped.
        gauge = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
        ASSERT_TRUE(WriteComPortEntry(dataDir.path(), 5, sim.slavePath(gauge)));
        ASSERT_TRUE(LoadComPortMap(map, dataDir.path()));
    }

    std::unique_ptr<TComm> comm() {
        // Each link gets its own port object over the one shared map.
        return std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map);
    }

    tDevice& rs232(tRS232_Device& link, const char* description = "Opto Duplex") {
        tDevice& d = set.Add(itRS232, LinkRefOf(&link), context);
        // The device keeps a pointer to the caller's link, so the link must outlive the device's
        // use.
        d.RS232Device = &link;
        d.SetDescription(test::Catalogue(), test::DescrIndex(itRS232, description));
        return d;
    }

    // Runs workers that hand the port input to the answer queues until
    // device 0 has an answer.
    std::optional<tAntwort> firstAnswer(tDevice& device) {
        tDeviceWorkers workers(set, gate, loop, [this](tDevice& d, int) {
            if (d.IsOpen.load()) ReadPortInput(d, d.LstDeviceIndex, env);
            return true;
        });
        workers.StartAllThreads();
        // The wait's result is not checked here; callers see a timeout as an empty optional.
        WaitUntil([&] { return !device.LstAntworten.Empty(); });
        // Threads are stopped before the queue is read.
        workers.StopAllThreads();
        return device.LstAntworten.Oldest();
    }

    test::TempDir dataDir;
    GaugeSimulator sim;
    std::size_t gauge = 0;
    ComPortMap map;
    test::FakeDeviceContext context;
    test::VectorDeviceSet set;
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
    HeadlessMainLoop loop;
    ErrorTextPoster poster;
    // The clock starts at 1000, the tick the FTDI open test expects to be stored.
    FakeClock clock{1000};
    // The two texts and the 7 feed error reports: a failed open posts "Port not open" as payload
    // with generation 7.
    tDeviceLinkEnv env{poster, clock, &loop, {}, "Port not open", "Transmitter off", 7};
};

TEST_F(DeviceLinksTest, AGaugeAtAMappedComNumberReachesTheAnswerQueue) {
    tRS232_Device link(0, 5, comm());
    tDevice& d = rs232(link);
    ASSERT_TRUE(DeviceOpen(d, 1, false, env));
    EXPECT_TRUE(d.IsOpen.load());
    // A second open of an open device fails.
    EXPECT_FALSE(DeviceOpen(d, 1, false, env)) << "an open device is not opened again";
    sim.sendRaw(gauge, "12.5\r");
    const auto answer = firstAnswer(d);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Text, "12.5");
    EXPECT_EQ(answer->Param, kAntwortLastPart);
    DeviceClose(d, false, env);
    EXPECT_FALSE(d.IsOpen.load());
    EXPECT_FALSE(link.Comm->IsOpen());
    // A clean open, read and close post no error message.
    for (const auto& m : poster.messages) EXPECT_NE(m.msg, WM_ERRORMSG);
}

TEST_F(DeviceLinksTest, APortThatDoesNotOpenPostsItsErrorWithTheTextSetFirst) {
    tRS232_Device link(0, 7, comm());  // COM7 is not in the map
    tDevice& d = rs232(link);
    poster.device = &d;
    EXPECT_FALSE(DeviceOpen(d, 1, false, env));
    EXPECT_FALSE(d.IsOpen.load());
    ASSERT_EQ(poster.messages.size(), 1u);
    const WindowMessage& m = poster.messages[0];
    EXPECT_EQ(m.msg, WM_ERRORMSG);
    // Exactly one message: error code in wParam, device index in lParam, and the error text
    // already set on the device when it was posted.
    EXPECT_EQ(m.wParam, kErrPortNotOpen);
    EXPECT_EQ(m.lParam, d.LstDeviceIndex);
    EXPECT_EQ(m.payload, "Port not open");
    EXPECT_EQ(m.generation, 7u);
    EXPECT_EQ(poster.textAtPost[0], "Port not open");
}

TEST_F(DeviceLinksTest, LinksWithoutDescriptionOrPortStayShutSilently) {
    tRS232_Device undefLink(0, 5, comm());
    tDevice& undef = rs232(undefLink, "UNDEF");
    // The "UNDEF" description has index 0, which DeviceOpen refuses.
    ASSERT_EQ(undef.LstDeviceDescrIndex, 0);
    EXPECT_FALSE(DeviceOpen(undef, 1, false, env));

    // A Bluetooth link with port 0, and below it a link-less device, also fail to open without
    // posting anything.
    tBThCom_Device btLink(0, 0, comm());
    tDevice& bt = set.Add(itBThCom, LinkRefOf(&btLink), context);
    bt.BThComDevice = &btLink;
    bt.SetDescription(test::Catalogue(), 1);
    EXPECT_FALSE(DeviceOpen(bt, 1, false, env));

    tDevice& steute = set.Add(itSteute, {}, context);
    EXPECT_FALSE(DeviceOpen(steute, 1, false, env));
    EXPECT_TRUE(poster.messages.empty());
}

TEST_F(DeviceLinksTest, ABluetoothPortIsOpenedThroughTheComMap) {
    tBThCom_Device link(0, 5, comm());
    tDevice& d = set.Add(itBThCom, LinkRefOf(&link), context);
    d.BThComDevice = &link;
    // Falls back to description 1 when the catalogue has no Opto Duplex row for Bluetooth.
    d.SetDescription(test::Catalogue(), test::DescrIndex(itBThCom, "Opto Duplex") > 0
                                            ? test::DescrIndex(itBThCom, "Opto Duplex")
                                            : 1);
    ASSERT_TRUE(DeviceOpen(d, 1, false, env));
    // Port 5 resolves through the same COM map as the RS-232 links.
    EXPECT_EQ(link.PortNumber(), 5);
    DeviceClose(d, true, env);
    EXPECT_FALSE(link.Comm->IsOpen());
}

TEST_F(DeviceLinksTest, ClosingAClosedDeviceOnlyForgetsTheIdentityRead) {
    tRS232_Device link(0, 5, comm());
    tDevice& d = rs232(link);
    d.IdReaded = true;
    DeviceClose(d, false, env);
    // Closing a device that was never opened still clears IdReaded.
    EXPECT_FALSE(d.IdReaded);
    EXPECT_FALSE(link.Comm->IsOpen());
}

TEST_F(DeviceLinksTest, PortInputSplitsAnswersAndDropsAnEndlessOne) {
    tRS232_Device link(0, 5, comm());
    tDevice& d = rs232(link);
    ASSERT_TRUE(DeviceOpen(d, 1, false, env));
    // Two complete answers plus an unterminated "3." that must stay collected.
    sim.sendRaw(gauge, "1.0\r2.0\r3.");
    // Input can arrive in pieces, so reading repeats until both conditions hold.
    ASSERT_TRUE(WaitUntil([&] {
        ReadPortInput(d, 0, env);
        return d.LstAntworten.Size() >= 2 && d.sKomplettAntwort == "3.";
    }));
    EXPECT_EQ(d.LstAntworten.Size(), 2u);
    EXPECT_EQ(d.LstAntworten.Oldest()->Text, "1.0");
    EXPECT_TRUE(d.IsOpen.load());

    d.LstAntworten.Clear();
    d.sKomplettAntwort.clear();
    // No end character at all, and 100 characters beyond the collecting limit.
    sim.sendRaw(gauge, std::string(kMaxCollectedAnswer + 100, '7'));
    bool dropped = false;
    WaitUntil([&] {
        ReadPortInput(d, 0, env);
        // One pass may add up to a full read on top of the limit, never more.
        EXPECT_LE(d.sKomplettAntwort.size(), kMaxCollectedAnswer + kMaxSerialReadPerPass);
        dropped = dropped || d.sKomplettAntwort.empty();
        // After the drop, the rest starts collecting again; the wait ends once a drop has been
        // seen and the collected rest is under 100 characters.
        return dropped && d.sKomplettAntwort.size() < 100;
    });
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(d.LstAntworten.Empty());
    EXPECT_TRUE(d.IsOpen.load());
}

// ---- FTDI cables on the simulated bus -------------------------------------

class FtdiLinkTest : public ::testing::Test {
  protected:
    // The driver knows a cable once the bus has been counted.
    std::shared_ptr<SimFtDevice> plug(const std::string& serial) {
        auto cable = bus.plug(serial, "Opto Duplex");
        std::uint32_t count = 0;
        bus.listNumber(count);
        return cable;
    }

    tDevice& ftdi(tFT_Device& link) {
        tDevice& d = set.Add(itFTD2USB, LinkRefOf(&link), context);
        d.FTDevice_ = &link;
        d.SetDescription(test::Catalogue(), test::DescrIndex(itFTD2USB, "Opto Duplex"));
        return d;
    }

    FakeClock clock{1000};
    SimFtBus bus{clock};
    test::FakeDeviceContext context;
    test::VectorDeviceSet set;
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
    HeadlessMainLoop loop;
    RecordingPoster poster;
    std::vector<std::chrono::milliseconds> pauses;
    // Pauses are recorded instead of slept, so retry counts can be checked without waiting.
    tDeviceLinkEnv env{poster, clock, &loop, [this](std::chrono::milliseconds ms) { pauses.push_back(ms); }};
};

TEST_F(FtdiLinkTest, ACableOpensWithItsLineSettingsAndItsInputReachesTheQueue) {
    auto cable = plug("FT100001");
    // The cable's COM number is copied to the device on open.
    cable->setComPortNumber(12);
    tFT_Device link(bus, 0, 4096, 4096);
    tDevice& d = ftdi(link);
    ASSERT_TRUE(DeviceOpen(d, 1, true, env));
    EXPECT_TRUE(cable->isOpen());
    const rDeviceDescr& descr = d.DeviceDescr->Data;
    EXPECT_EQ(cable->baudRate(), BaudrateValue(descr.Baudrate));
    EXPECT_EQ(cable->dtr(), descr.SetDTR);
    EXPECT_EQ(cable->rts(), descr.SetRTS);
    EXPECT_EQ(d.FTDIConnectCtrlComPort, 12);
    // The tick of the open comes from the fake clock.
    EXPECT_EQ(d.FTDIConnectCtrlLastTick, 1000u);
    EXPECT_TRUE(pauses.empty());

    cable->receive("12.5\r");
    tDeviceWorkers workers(set, gate, loop, [this](tDevice& dev, int) {
        if (dev.IsOpen.load()) ReadPortInput(dev, dev.LstDeviceIndex, env);
        return true;
    });
    workers.StartAllThreads();
    WaitUntil([&] { return !d.LstAntworten.Empty(); });
    workers.StopAllThreads();
    ASSERT_FALSE(d.LstAntworten.Empty());
    EXPECT_EQ(d.LstAntworten.Oldest()->Text, "12.5");

    DeviceClose(d, false, env);
    EXPECT_FALSE(cable->isOpen());
}

TEST_F(FtdiLinkTest, OpeningRetriesWithAPauseAfterEachOfTheFirstNineFailures) {
    struct Case {
        int failures;
        bool opens;
        std::size_t pauses;
    };
    // 14 failures still open on the fifteenth attempt, with a pause after each of the first nine
    // failures only; 15 failures exhaust the attempts.
    for (const Case c : {Case{2, true, 2}, Case{14, true, 9}, Case{15, false, 9}}) {
        SCOPED_TRACE(c.failures);
        pauses.clear();
        auto cable = plug("FT2000" + std::to_string(c.failures));
        tFT_Device link(bus, 0, 4096, 4096);  // the cables before it are unplugged
        tDevice& d = ftdi(link);
        cable->failNext(SimFtCall::Open, FT_DEVICE_NOT_OPENED, c.failures);
        EXPECT_EQ(DeviceOpen(d, 1, true, env), c.opens);
        EXPECT_EQ(d.IsOpen.load(), c.opens);
        EXPECT_EQ(pauses.size(), c.pauses);
        for (const auto p : pauses) EXPECT_EQ(p, kFtdiRetryPause);
        // Even a failed open posts no message.
        EXPECT_TRUE(poster.messages().empty());
        DeviceClose(d, false, env);
        bus.unplug(cable);
    }
}

TEST_F(FtdiLinkTest, AFailingQueueStatusIsALinkError) {
    auto cable = plug("FT300001");
    tFT_Device link(bus, 0, 4096, 4096);
    tDevice& d = ftdi(link);
    ASSERT_TRUE(DeviceOpen(d, 1, true, env));
    cable->failNext(SimFtCall::QueueStatus, FT_IO_ERROR);
    int count = -1;
    std::string text;
    // Fails the queue status once: true here reports the link error, while a normal read below
    // returns false.
    EXPECT_TRUE(ReadPortString(d, count, text));
    cable->receive("AB");
    std::array<std::uint8_t, 1> small{};
    EXPECT_FALSE(ReadPortBytes(d, count, small));
    // Two bytes wait but the buffer holds one, so only 'A' is read.
    EXPECT_EQ(count, 1) << "a read never goes past the buffer";
    EXPECT_EQ(small[0], 'A');
}

TEST_F(FtdiLinkTest, ModemLinesAndInputPinsComeFromTheCableOnly) {
    auto cable = plug("FT400001");
    tFT_Device link(bus, 0, 4096, 4096);
    tDevice& d = ftdi(link);
    ASSERT_TRUE(DeviceOpen(d, 1, true, env));
    cable->setModemStatus(0x10);
    cable->setPins(0x05);
    bool cts = false, dsr = true;
    // Returns false when read from the cable; the status set above must read as CTS on and DSR
    // off.
    EXPECT_FALSE(ReadModemLines(d, cts, dsr));
    EXPECT_TRUE(cts);
    EXPECT_FALSE(dsr);
    std::uint8_t bits = 0;
    EXPECT_FALSE(ReadInputBits(d, bits));
    EXPECT_EQ(bits, 0x05);

    tDevice& serial = set.Add(itRS232, {}, context);
    // A device with no FTDI link reports true and zeroes the input bits.
    EXPECT_TRUE(ReadModemLines(serial, cts, dsr));
    EXPECT_TRUE(ReadInputBits(serial, bits));
    EXPECT_EQ(bits, 0);
}

TEST(FtdiLineValues, DescriptionSettingsMapToDriverValues) {
    EXPECT_EQ(FTDIBaudRate(bd_9600), 9600u);
    EXPECT_EQ(FTDIBaudRate(bd_921600), 921600u);
    EXPECT_EQ(FTDIDataBits(bs_4), 4);
    EXPECT_EQ(FTDIDataBits(bs_8), 8);
    // Stop bits and parity map to driver codes, not counts: one stop bit is 0 and one and a half
    // is 1.
    EXPECT_EQ(FTDIStopBits(sb_1), 0);
    EXPECT_EQ(FTDIStopBits(sb_1_5), 1);
    EXPECT_EQ(FTDIStopBits(sb_2), 2);
    const std::array<std::pair<TParity, int>, 5> parity{
        {{pEven, 2}, {pOdd, 1}, {pNone, 0}, {pMark, 3}, {pSpace, 4}}};
    for (const auto& [p, v] : parity) EXPECT_EQ(FTDIParity(p), v);
}

// ---- Bluetooth port sections ----------------------------------------------

TEST(BThComSections, EachLinkKeepsItsOwnPortAndOldFilesStillLoad) {
    test::TempDir dir;
    const std::string file = dir.file("station.ini");
    {
        std::ofstream out(file);
        // An older file with a shared section for the first link and a numbered one for the
        // second.
        out << "[BThCOM_]\nCommPort=7\n[BThCOM_1]\nCommPort=9\n";
    }
    TNewIniFile ini(file);
    // The first constructor argument picks the link's section; the ports come only from the ini
    // file.
    tBThCom_Device first(0, 0), second(1, 0), third(2, 0);
    first.LoadFromIni(ini);
    second.LoadFromIni(ini);
    // Link 0 finds its port in the shared section of the older file.
    EXPECT_EQ(first.PortNumber(), 7) << "the shared section of an older file";
    EXPECT_EQ(second.PortNumber(), 9);

    second.SaveToIni(ini);
    first.SaveToIni(ini);
    // Saving writes numbered sections, each link only its own, whatever the order.
    EXPECT_EQ(ini.ReadInteger("BThCOM_0", "CommPort", -1), 7);
    EXPECT_EQ(ini.ReadInteger("BThCOM_1", "CommPort", -1), 9);

    test::TempDir empty;
    TNewIniFile none(empty.file("none.ini"));
    third.LoadFromIni(none);
    // With no section at all the port is -1.
    EXPECT_EQ(third.PortNumber(), -1);
}

}  // namespace
}  // namespace quorix
