#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/cycle/RequestSender.h"
#include "engine/datamodule/TD.h"
#include "engine/valuetext/ValueDispatchNames.h"
#include "foundation/DiagLog.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "sim/bluedat/BlueDatSimulator.h"
#include "tests/engine/datamodule/DataModuleFixture.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using Lib = tEliasBlueDatLib;

const char* const kSimFile = QUORIX_BLUEDAT_SIM_FILE;

template <typename F>
bool WaitUntil(F done, std::chrono::milliseconds bound = 10s) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A station file with two blue-DAT links: the first paired and selected,
// the second never paired.
constexpr std::string_view kTwoLinks =
    "[DEFAULT]\r\n"
    "BlueDatDeviceCount=2\r\n"
    "[BlueDat_0]\r\nOpenSelected=1\r\nBlueDat_WasConnected=0\r\nId=BD1001\r\n"
    "[BlueDat_1]\r\nOpenSelected=1\r\nBlueDat_WasConnected=1\r\nId=\r\n"
    "[BD_0]\r\nDeviceName=Left\r\nBlueDatDeviceNo=7\r\n";

// A data module whose blue-DAT binding talks to the simulator library; no
// serial port, no FTDI cable, workers that do nothing.
class BlueDatDeviceSet : public test::DataModuleTest {
  protected:
    void SetUp() override { sim.Reset(); }
    void TearDown() override { FrmDiag().Diagnose = false; }

    std::unique_ptr<TD> makeD(bool withBinding = true, std::string libraryFile = kSimFile) {
        tDataModuleEnv e = env();
        e.poster = &poster;
        e.loop = &loop;
        e.openableCom12 = [this] { return com12; };
        e.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
        e.blueDatLibraryFile = std::move(libraryFile);
        auto d = std::make_unique<TD>(e);
        if (withBinding) {
            d->ebCreateLibrary();
            // The binding checks for receivers once it is made.
            EXPECT_TRUE(waitForEvent(Lib::evReceiverCheck));
            EXPECT_TRUE(idle(*d));
        }
        return d;
    }

    static void build(TD& d) { d.GetDevices(true, true, false, false, false, true, false); }

    bool waitForEvent(std::int32_t event, std::optional<std::int32_t> lParam = std::nullopt) {
        return poster.waitFor(
            [&](const WindowMessage& m) {
                return m.msg == WM_BLUEDATMESSAGE && m.wParam == event && (!lParam || m.lParam == *lParam);
            },
            10s);
    }

    // The last message of the binding with this event.
    std::optional<WindowMessage> lastEvent(std::int32_t event) const {
        std::optional<WindowMessage> found;
        for (const auto& m : poster.messagesOf(WM_BLUEDATMESSAGE))
            if (m.wParam == event) found = m;
        return found;
    }

    // Hands the binding's messages of the current set to the data module,
    // as the main window does.
    void deliver(TD& d) {
        for (const WindowMessage& m : poster.messagesOf(WM_BLUEDATMESSAGE)) {
            if (m.generation != d.Generation() || (m.wParam & 0xFF) == 0) continue;
            if (m.lParam < 0 || m.lParam >= d.LstDevices.Count()) continue;
            d.HandleBlueDatMessage(m.lParam, m.wParam, m.payload);
        }
        poster.clear();
    }

    bool idle(TD& d) {
        return WaitUntil([&] { return d.EliasBlueDatLib()->IsNoAction(); }) && sim.WaitIdle();
    }

    std::string stationFile(TD& d) { return iniText(d.Settings.QzcFileName); }

    RecordingPoster poster;
    HeadlessMainLoop loop{clock};
    std::vector<int> com12;
    sim::BlueDatSimulator sim{kSimFile};
};

// ---- Receivers ---------------------------------------------------------------

// The library's report of a receiver plugged in or pulled out is handed to
// the main thread, where the hardware watch is told to count.
TEST_F(BlueDatDeviceSet, AReceiverPluggedInOrPulledOutIsToldOnTheMainThread) {
    auto d = makeD();
    const std::thread::id mainThread = std::this_thread::get_id();
    int told = 0;
    bool onMainThread = true;
    d->SetBlueDatReceiversChanged([&] {
        ++told;
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    });
    sim.PlugReceiver();
    EXPECT_TRUE(loop.pumpUntil([&] { return told == 1; }, 5s)) << "a receiver plugged in was not told";
    EXPECT_EQ(d->EliasBlueDatLib()->ReceiverCount(), 2);
    sim.UnplugReceiver();
    EXPECT_TRUE(loop.pumpUntil([&] { return told == 2; }, 5s)) << "a receiver pulled out was not told";
    EXPECT_TRUE(onMainThread);
    // No one told any more.
    d->SetBlueDatReceiversChanged({});
    sim.PlugReceiver();
    EXPECT_TRUE(WaitUntil([&] { return d->EliasBlueDatLib()->ReceiverCount() == 2; }));
    loop.pumpFor(20ms);
    EXPECT_EQ(told, 2);
}

// ---- Station file ------------------------------------------------------------

TEST_F(BlueDatDeviceSet, LinksOfTheStationFileBecomeDevicesOnTheirChannels) {
    auto d = makeD();
    writeIni(d->Settings.QzcFileName, kTwoLinks);
    build(*d);

    ASSERT_EQ(d->LstBlueDatDevices.size(), 2u);
    ASSERT_EQ(d->LstDevices.Count(), 2);
    const auto lib = d->EliasBlueDatLib();
    EXPECT_TRUE(lib->IsOpen());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const tDevice& dev = d->LstDevices.At(i);
        EXPECT_EQ(dev.InterfaceType_, itBlueDat);
        ASSERT_EQ(dev.BlueDatDevice, d->LstBlueDatDevices[static_cast<std::size_t>(i)].get());
        EXPECT_EQ(dev.LstDeviceDescrIndex, 1);
        // Each channel names its device, so the binding's messages find it.
        EXPECT_TRUE(lib->ChannelPars(i).Assigned);
        EXPECT_EQ(lib->ChannelPars(i).LstDeviceIndex, i);
        // From the station file a radio gauge waits for the operator.
        EXPECT_FALSE(dev.BlueDatDevice->OpenSelected);
    }
    EXPECT_EQ(d->LstBlueDatDevices[0]->Id, "BD1001");
    EXPECT_FALSE(d->LstBlueDatDevices[0]->WasConnected.load());
    EXPECT_EQ(d->LstBlueDatDevices[1]->Id, "");
    // Switches and functions are bound to a blue-DAT gauge by its transmitter.
    EXPECT_EQ(DeviceSwitchId(d->LstDevices.At(0)), "BD1001");
    // The device section of the station file is read too.
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, "Left");
    EXPECT_EQ(d->LstDevices.At(0).BlueDatDeviceNo, 7);
    EXPECT_EQ(d->LstDevices.At(1).PortName(), "Wexel-RF2");
}

TEST_F(BlueDatDeviceSet, TheRunningLinksGoToTheTemporaryFileAndComeBackFromIt) {
    auto d = makeD();
    writeIni(d->Settings.QzcFileName, kTwoLinks);
    build(*d);
    d->LstBlueDatDevices[1]->Id = "BD2002";
    d->LstBlueDatDevices[1]->OpenSelected = true;
    d->ClearDevices();

    // The links are gone, their channels free; the binding stays.
    EXPECT_TRUE(d->LstBlueDatDevices.empty());
    ASSERT_NE(d->EliasBlueDatLib(), nullptr);
    EXPECT_FALSE(d->EliasBlueDatLib()->ChannelPars(0).Assigned);
    EXPECT_FALSE(d->EliasBlueDatLib()->ChannelPars(1).Assigned);
    const std::string tmp = iniText(d->TmpQzcFileName());
    EXPECT_NE(tmp.find("BlueDatDeviceCount=2"), std::string::npos);
    EXPECT_NE(tmp.find("[BlueDat_1]\r\nOpenSelected=1\r\nBlueDat_WasConnected=1\r\nId=BD2002\r\n"),
              std::string::npos);

    build(*d);
    ASSERT_EQ(d->LstBlueDatDevices.size(), 2u);
    EXPECT_EQ(d->LstBlueDatDevices[1]->Id, "BD2002");
    // The temporary file keeps what the operator chose.
    EXPECT_TRUE(d->LstBlueDatDevices[1]->OpenSelected);
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, "Left");

    ASSERT_TRUE(d->SaveQzcToIni(false));
    const std::string saved = stationFile(*d);
    EXPECT_NE(saved.find("BlueDatDeviceCount=2"), std::string::npos);
    EXPECT_NE(saved.find("[BlueDat_0]\r\nOpenSelected=0\r\nBlueDat_WasConnected=0\r\nId=BD1001\r\n"),
              std::string::npos);
    // The station file written by the older version without the count still
    // reads: no blue-DAT device, nothing else lost.
    d->ClearDevices();
    d->TmpSaved = false;
    writeIni(d->Settings.QzcFileName, "[DEFAULT]\r\nFM2DeviceCount=0\r\n");
    build(*d);
    EXPECT_TRUE(d->LstBlueDatDevices.empty());
    EXPECT_EQ(d->LstDevices.Count(), 0);
}

TEST_F(BlueDatDeviceSet, ATransmitterIdWithLineBreaksStaysOnItsOwnLine) {
    auto d = makeD();
    writeIni(d->Settings.QzcFileName, kTwoLinks);
    build(*d);
    // What a transmitter reported as its Id is outside input.
    d->LstBlueDatDevices[0]->Id = "BD\t1\r\n[DEFAULT]\r\nBlueDatDeviceCount=0";
    d->ClearDevices();
    build(*d);
    ASSERT_EQ(d->LstBlueDatDevices.size(), 2u);
    EXPECT_EQ(d->LstBlueDatDevices[0]->Id, "BD1[DEFAULT]BlueDatDeviceCount=0");
    EXPECT_EQ(d->LstBlueDatDevices[1]->Id, "");
}

TEST_F(BlueDatDeviceSet, TheLinkCountOfTheFileIsBoundedByTheReceiversChannels) {
    struct Case {
        const char* count;
        std::size_t links;
    };
    for (const Case c : {Case{"-3", 0}, Case{"0", 0}, Case{"8", 8}, Case{"9", 8}, Case{"100000", 8}}) {
        SCOPED_TRACE(c.count);
        poster.clear();
        auto d = makeD();
        writeIni(d->Settings.QzcFileName, std::string("[DEFAULT]\r\nBlueDatDeviceCount=") + c.count + "\r\n");
        build(*d);
        EXPECT_EQ(d->LstBlueDatDevices.size(), c.links);
        EXPECT_EQ(d->LstDevices.Count(), static_cast<int>(c.links));
        // No two links share a channel.
        for (std::size_t i = 0; i < d->LstBlueDatDevices.size(); ++i)
            EXPECT_EQ(d->EliasBlueDatLib()->ChannelPars(static_cast<int>(i)).LstDeviceIndex,
                      static_cast<std::int32_t>(i));
    }
}

TEST_F(BlueDatDeviceSet, WithoutTheBindingTheStoredLinksStayInTheStationFile) {
    auto d = makeD(/*withBinding=*/false);
    writeIni(d->Settings.QzcFileName, kTwoLinks);
    build(*d);
    EXPECT_TRUE(d->LstBlueDatDevices.empty());
    EXPECT_FALSE(d->CreateNewBlueDatDevice());
    ASSERT_TRUE(d->SaveQzcToIni(false));
    const std::string saved = stationFile(*d);
    EXPECT_NE(saved.find("BlueDatDeviceCount=2"), std::string::npos);
    EXPECT_NE(saved.find("Id=BD1001"), std::string::npos);
}

// ---- Without the library or the receiver -------------------------------------

TEST_F(BlueDatDeviceSet, WithoutLibraryOrReceiverTheDevicesStayClosed) {
    struct Case {
        const char* name;
        bool library;
        int receivers;
    };
    for (const Case c : {Case{"no library", false, 1}, Case{"no receiver", true, 0}}) {
        SCOPED_TRACE(c.name);
        poster.clear();
        sim.Reset();
        sim.SetReceiverCount(c.receivers);
        FrmDiag().Diagnose = true;
        FrmDiag().takeWindowLines();
        auto d = makeD(true, c.library ? std::string(kSimFile) : programDir() + "libblueDATInterface.so");
        const auto lines = FrmDiag().takeWindowLines();
        FrmDiag().Diagnose = false;
        // A missing library is said once, with the file it looked for.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("FAILOR") != std::string::npos; }),
                  c.library ? 0 : 1);
        if (!c.library) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(programDir() + "libblueDATInterface.so") != std::string::npos;
            }));
        }
        EXPECT_EQ(d->EliasBlueDatLib()->LibraryLoaded(), c.library);
        EXPECT_EQ(d->EliasBlueDatLib()->ReceiverCount(), 0);
        writeIni(d->Settings.QzcFileName, kTwoLinks);
        build(*d);
        // The links are kept, so that nothing stored is lost.
        ASSERT_EQ(d->LstDevices.Count(), 2);
        EXPECT_FALSE(DeviceOpen(d->LstDevices.At(0), 1, false, d->LinkEnv()));
        EXPECT_FALSE(d->LstDevices.At(0).IsOpen.load());
        EXPECT_FALSE(d->CreateNewBlueDatDevice());
        EXPECT_EQ(d->LastCreateError, "Kein blueDAT-Empfänger gefunden!");
        d->MdmServiceRunning = true;
        EXPECT_FALSE(d->CreateNewBlueDatDevice());
        EXPECT_EQ(d->LastCreateError, "Kein blueDAT-Empfänger gefunden!\n\rDienst \"MDM Service\" beenden");
        EXPECT_EQ(d->LstDevices.Count(), 2);
    }
}

// ---- New devices ---------------------------------------------------------------

TEST_F(BlueDatDeviceSet, NewDevicesTakeTheFreeChannelsAndTheSmallestFreeNumbers) {
    auto d = makeD();
    build(*d);
    for (int i = 0; i < Lib::kChannels; ++i) ASSERT_TRUE(d->CreateNewBlueDatDevice()) << i;
    EXPECT_FALSE(d->CreateNewBlueDatDevice());
    // No language chosen: the source text (the shipped English file says
    // "All channels are occupied!").
    EXPECT_EQ(d->LastCreateError, "Alle Kanäle belegt!");
    ASSERT_EQ(d->LstDevices.Count(), Lib::kChannels);
    for (int i = 0; i < Lib::kChannels; ++i) {
        const tDevice& dev = d->LstDevices.At(i);
        EXPECT_EQ(dev.BlueDatDeviceNo, i + 1);
        EXPECT_EQ(dev.RequestTimeout, 30);
        EXPECT_EQ(d->EliasBlueDatLib()->ChannelPars(i).LstDeviceIndex, i);
    }
}

// ---- Open, values, close -------------------------------------------------------

TEST_F(BlueDatDeviceSet, AnOpenedChannelAddsItsTransmitterAndItsValuesReachTheDevice) {
    sim.AddGauge("BD1001", 30);
    auto d = makeD();
    d->SetMessplatz(2);
    writeIni(d->Settings.QzcFileName, kTwoLinks);
    build(*d);
    tDevice& dev = d->LstDevices.At(0);
    tBlueDatDevice& link = *dev.BlueDatDevice;
    EXPECT_TRUE(d->CtrlAllFunksOff());

    ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
    EXPECT_TRUE(dev.IsOpen.load());
    EXPECT_TRUE(link.OpenSelected);
    EXPECT_TRUE(link.IsConnected.load());
    EXPECT_FALSE(d->CtrlAllFunksOff());
    ASSERT_TRUE(idle(*d));
    EXPECT_TRUE(sim.InList("BD1001"));
    // Station 2, gauge 7.
    EXPECT_EQ(d->EliasBlueDatLib()->ChannelPars(0).DeviceID, 2007);
    // The transmitter counts as off until it reports.
    const auto errors = poster.messagesOf(WM_ERRORMSG);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().wParam, kErrSenderOff);

    // A request of the gauge goes to its transmitter through the receiver.
    sim.ClearCalls();
    SendAnforderung(dev, 0, d->WorkEnv(), false);
    ASSERT_TRUE(idle(*d));
    const auto calls = sim.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RequestMeasurementValue(BD1001,0)"), calls.end());

    // A value the transmitter sends arrives on the library's thread and is
    // taken by the device in the main thread.
    poster.clear();
    clock.advance(5000);
    ASSERT_EQ(sim.SendValue("BD1001", "1.2;3.4"), 0);
    ASSERT_TRUE(waitForEvent(Lib::evNewValue, 0));
    EXPECT_EQ(lastEvent(Lib::evNewValue)->generation, d->Generation());
    deliver(*d);
    EXPECT_EQ(link.LastValTick.load(), clock.nowMs());
    ASSERT_EQ(dev.LstAntworten.Size(), 2u);
    EXPECT_EQ(dev.LstAntworten.Oldest()->Text, "1.2");
    EXPECT_EQ(dev.LstAntworten.Oldest()->Param, kAntwortMoreParts);
    ASSERT_TRUE(dev.LstAntworten.RemoveOldest());
    EXPECT_EQ(dev.LstAntworten.Oldest()->Text, "3.4");
    EXPECT_EQ(dev.LstAntworten.Oldest()->Param, kAntwortLastPart);
    EXPECT_TRUE(dev.SenderOn);
    // The library's callback acknowledges after it has handed the value over.
    ASSERT_TRUE(sim.WaitIdle());
    EXPECT_EQ(sim.AckCount("BD1001"), 1);

    // On and off reports reach the link through the main window's handler.
    sim.SwitchOn("BD1001");
    ASSERT_TRUE(waitForEvent(Lib::evTransmitterOn, 0));
    d->SetBlueDatOn(0, true);
    EXPECT_TRUE(link.IsOn.load());
    d->SetBlueDatOn(0, false);
    EXPECT_FALSE(link.IsOn.load());

    // A close that keeps the selection removes the transmitter.
    DeviceClose(dev, false, d->LinkEnv());
    EXPECT_FALSE(dev.IsOpen.load());
    EXPECT_FALSE(link.IsConnected.load());
    EXPECT_TRUE(link.OpenSelected);
    EXPECT_TRUE(d->CtrlAllFunksOff());
    ASSERT_TRUE(idle(*d));
    EXPECT_FALSE(sim.InList("BD1001"));
    DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv());
    DeviceClose(dev, true, d->LinkEnv());
    EXPECT_FALSE(link.OpenSelected);
}

TEST_F(BlueDatDeviceSet, AfterARebuildValuesNameTheDeviceOfTheNewSet) {
    sim.AddGauge("BD1001", 30);
    auto d = makeD();
    writeIni(d->Settings.QzcFileName, kTwoLinks);
    build(*d);
    const std::uint64_t first = d->Generation();
    d->ClearDevices();
    // A serial port comes first now: the blue-DAT gauge moves to number 1.
    com12 = {1};
    build(*d);
    ASSERT_NE(d->Generation(), first);
    d->StartAllDevices(false, false);
    tDevice& dev = d->LstDevices.At(1);
    ASSERT_EQ(dev.InterfaceType_, itBlueDat);
    ASSERT_TRUE(dev.IsOpen.load());
    ASSERT_TRUE(idle(*d));
    poster.clear();

    ASSERT_EQ(sim.SendValue("BD1001", "7.5"), 0);
    ASSERT_TRUE(waitForEvent(Lib::evNewValue, 1));
    EXPECT_EQ(lastEvent(Lib::evNewValue)->generation, d->Generation());
    deliver(*d);
    ASSERT_EQ(dev.LstAntworten.Size(), 1u);
    EXPECT_EQ(dev.LstAntworten.Oldest()->Text, "7.5");
    d->StopAllDevices(false);
}

TEST_F(BlueDatDeviceSet, APairedTransmitterBecomesTheLinksIdAndIsSaved) {
    sim.AddGauge("BD3003", 30);
    sim.Announce("BD3003");
    auto d = makeD();
    writeIni(d->Settings.QzcFileName, kTwoLinks);
    build(*d);
    tDevice& dev = d->LstDevices.At(1);
    // Still named after its port: the pairing names it after its transmitter.
    dev.DeviceName = dev.PortName();
    dev.BlueDat_Pairing = true;
    ASSERT_TRUE(DeviceOpen(dev, 1, false, d->LinkEnv()));

    // Its switch-off time is the device's already: paired at once.
    ASSERT_TRUE(waitForEvent(Lib::evPaired, 1));
    deliver(*d);
    EXPECT_EQ(dev.BlueDatDevice->Id, "BD3003");
    EXPECT_FALSE(dev.BlueDat_Pairing);
    EXPECT_EQ(dev.DeviceName, "BD3003");
    EXPECT_EQ(dev.RequestTimeout, 30);
    ASSERT_TRUE(idle(*d));

    ASSERT_TRUE(d->SaveQzcToIni(false));
    EXPECT_NE(
        stationFile(*d).find("[BlueDat_1]\r\nOpenSelected=1\r\nBlueDat_WasConnected=1\r\nId=BD3003\r\n"),
        std::string::npos);
}

TEST_F(BlueDatDeviceSet, AMessageForAnotherKindOfDeviceOrNoDeviceChangesNothing) {
    auto d = makeD();
    writeIni(d->Settings.QzcFileName, kTwoLinks);
    build(*d);
    d->HandleBlueDatMessage(-1, Lib::evNewValue, "1.0");
    d->HandleBlueDatMessage(2, Lib::evNewValue, "1.0");
    d->SetBlueDatOn(5, true);
    for (int i = 0; i < d->LstDevices.Count(); ++i) EXPECT_TRUE(d->LstDevices.At(i).LstAntworten.Empty());
}

}  // namespace
}  // namespace quorix
