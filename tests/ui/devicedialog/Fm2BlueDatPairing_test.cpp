// Pairing, unpairing and the request-timeout exchange of FM2 gauges (a
// simulated transceiver on the simulated FTDI bus) and blue-DAT gauges (the
// receiver simulator library) from the device settings dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/bluedat/EliasBlueDatLib.h"
#include "links/fm2/FM2Device.h"
#include "links/fm2/FM2Transceiver.h"
#include "sim/bluedat/BlueDatSimulator.h"
#include "sim/fm2/SimFm2Transceiver.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/ui/devicedialog/PairingPerson.h"
#include "ui/runtime/WaitGate.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class RadioFlowTest : public DataModuleTest {
  protected:
    void TearDown() override {
        flows.reset();
        if (d) d->StopAllDevices(true);
        d.reset();
    }
    tDataModuleEnv radioEnv() {
        tDataModuleEnv e = env();
        e.poster = &poster;
        e.loop = &loop;
        e.openableCom12 = [] { return std::vector<int>{}; };
        e.bluetoothPorts = [] { return std::vector<int>{}; };
        e.pass = [this](tDevice&, int, tDeviceWorkEnv&) {
            ++passes;
            return sleepLong ? tPassWait(tDeviceWorkers::kLongestSleep, -1) : tPassWait(true);
        };
        return e;
    }
    // The gauge's worker, asleep for its longest sleep after each pass, has
    // just run one: a pass soon after it was woken.
    bool FreshPass(const tDevice& dev) {
        const int before = passes.load();
        d->Workers().Wake(dev.LstDeviceIndex);
        return Eventually([&] { return passes.load() > before; }, 2s);
    }
    // Well under the worker's sleep (2 s), loose enough for a loaded machine.
    bool WokenSince(int before) {
        return Eventually([&] { return passes.load() > before; }, 1000ms);
    }
    void MakeFlows(tDevice& dev) { flows = std::make_unique<PairingFlows>(*d, dev, person, header, cancel); }
    bool Run(std::uint64_t ms) { return RunFlow(*flows, clock, loop, ms, each); }
    std::string Seconds(std::uint32_t s) const { return d->TicksToTimeString(s * 1000); }

    RecordingPoster poster;
    HeadlessMainLoop loop{clock};
    std::unique_ptr<TD> d;
    PairingPerson person;
    RadioHeaderValues header;
    bool cancel = false;
    std::unique_ptr<PairingFlows> flows;
    std::function<void()> each;
    std::atomic<int> passes{0};
    std::atomic<bool> sleepLong{false};
};

// ---- FM2 -------------------------------------------------------------------

class Fm2Flows : public RadioFlowTest {
  protected:
    tDevice& Fm2Gauge(const std::string& id) {
        if (!cable) {
            cable = bus.plug("FT000002", "ELIAS FM2");
            sim = SimFm2Transceiver::attach(cable);
        }
        tDataModuleEnv e = radioEnv();
        e.ftBus = &bus;
        d = std::make_unique<TD>(e);
        d->GetDevices(true, true, false, false, true, false, false);
        EXPECT_EQ(d->LstFM2Transceivers.size(), 1u);
        EXPECT_TRUE(Eventually([&] { return d->LstFM2Transceivers[0]->IsOpen(); }));
        EXPECT_TRUE(d->CreateNewFM2Device()) << d->LastCreateError;
        tDevice& dev = d->LstDevices.At(d->LstDevices.Count() - 1);
        dev.FM2Device->Id = id;
        if (!id.empty()) sim->addTransmitter(id);
        dev.RequestTimeout = 30;
        dev.Binding(dfAnforder).Fkt = affKeyb;
        MakeFlows(dev);
        header.RequestNone = false;
        header.TimeoutText = Seconds(30);
        return dev;
    }
    std::shared_ptr<tFM2Transceiver> Transceiver() { return d->LstFM2Transceivers[0]; }
    std::int32_t ChannelTimeout(tDevice& dev) {
        return Transceiver()->ChannelPars(static_cast<std::size_t>(dev.FM2Device->ChannelIdx)).RequestTimeout;
    }

    SimFtBus bus{clock};
    std::shared_ptr<SimFtDevice> cable;
    std::shared_ptr<SimFm2Transceiver> sim;
};

// Unpairing switches the transmitter off, forgets it and its timeout, and a
// device still called by the transmitter's id takes its port's name.
TEST_F(Fm2Flows, UnpairingForgetsTheTransmitterAndItsTimeout) {
    for (const char* name : {"A17", "Left"}) {
        SCOPED_TRACE(name);
        TearDown();
        person = PairingPerson{};
        tDevice& dev = Fm2Gauge("A17");
        ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
        header.DeviceName = name;

        ASSERT_TRUE(flows->Click());
        ASSERT_TRUE(Run(3000));
        EXPECT_EQ(dev.DeviceName, std::string(name) == "A17" ? dev.PortName() : name);
        EXPECT_EQ(header.DeviceName, dev.DeviceName);
        EXPECT_EQ(dev.FM2Device->Id, "");
        EXPECT_EQ(header.ConnectSerNr, "UNKNOWN");
        EXPECT_EQ(dev.RequestTimeout, 0);
        EXPECT_EQ(header.TimeoutText, d->TicksToTimeString(0));
        EXPECT_FALSE(dev.IsOpen.load());
        EXPECT_TRUE(person.windows.empty());
        EXPECT_TRUE(Eventually([&] {
            const auto cmds = sim->commands();
            return std::find(cmds.begin(), cmds.end(), "R A17 05") != cmds.end();
        })) << "the transmitter is switched off; got "
            << testing::PrintToString(sim->commands());
    }
}

// OK or Cancel within the second after the transmitter was switched off:
// the unpairing is cut short, and the transmitter is forgotten all the
// same (its id and its time-out do not stay on the link).
TEST_F(Fm2Flows, ClosingTheDialogDuringAnUnpairingForgetsTheTransmitter) {
    tDevice& dev = Fm2Gauge("A17");
    ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
    header.DeviceName = "A17";
    ASSERT_TRUE(flows->Click());
    // The first steps shut the transmitter down; the dialog closes in the
    // pause after it (the clock does not move).
    flows->Step();
    clock.advance(kIntfActionDelayMs + 1);
    for (int i = 0; i < 5; ++i) flows->Step();
    ASSERT_EQ(dev.FM2Device->Id, "A17") << "the unpairing has not ended yet";
    flows->EndPairing();
    EXPECT_EQ(dev.FM2Device->Id, "");
    EXPECT_EQ(dev.RequestTimeout, 0);
    EXPECT_EQ(ChannelTimeout(dev), 0);
    EXPECT_EQ(dev.DeviceName, dev.PortName());
    EXPECT_FALSE(dev.IsOpen.load());
    EXPECT_TRUE(Eventually([&] {
        const auto cmds = sim->commands();
        return std::find(cmds.begin(), cmds.end(), "R A17 05") != cmds.end();
    })) << "the transmitter is switched off";
}

// A pairing that ends without a transmitter id leaves the link closed and
// the transceiver's pairing wait ended.
TEST_F(Fm2Flows, PairingWithoutAnIdEndsThePairingWait) {
    tDevice& dev = Fm2Gauge("");
    header.TimeoutText = Seconds(45);
    bool waiting = false;
    person.onWindow = [&](const PairingPerson::Window&) {
        waiting = Eventually([&] { return Transceiver()->Th_AktAction() == tFM2Action::eaWaitPairing; }, 5s);
        return false;
    };
    ASSERT_TRUE(flows->Click());
    ASSERT_TRUE(Run(1000));
    EXPECT_EQ(person.messages,
              (std::vector<std::string>{"~Falls blaue LED aktiv, Sender mit 5 s Tastendruck ausschalten"}));
    ASSERT_EQ(person.windows.size(), 1u);
    EXPECT_EQ(person.windows[0].mode, 1);
    EXPECT_EQ(person.windows[0].additText, "~Taste am Sender lange drücken");
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(Eventually([&] { return Transceiver()->Th_AktAction() != tFM2Action::eaWaitPairing; }));
    EXPECT_FALSE(dev.IsOpen.load());
    EXPECT_TRUE(dev.FM2_Pairing);
    flows->EndPairing();
    EXPECT_FALSE(dev.FM2_Pairing);
}

// OK sends the timeout only when it or the request on/off changed; the
// transmitter's answer (through the main window) decides what the device keeps.
TEST_F(Fm2Flows, TheTimeoutIsSentOnlyWhenItChangedAndKeptOnlyWhenConfirmed) {
    enum Answer { None, IdOk, WrongId };
    struct Case {
        const char* name;
        bool requestWasOn;
        bool requestNone;
        std::uint32_t edit;
        Answer answer;
        bool sends;
        tSendRequestResult result;
        int kept;     // the device's timeout afterwards
        int channel;  // what the link holds for the transmitter
    };
    const Case cases[] = {
        {"Unchanged", true, false, 30, IdOk, false, srOk, 30, 30},
        {"NewConfirmed", true, false, 60, IdOk, true, srOk, 60, 60},
        {"NewWrongId", true, false, 60, WrongId, true, srNotOk, 30, 30},
        {"NewNoAnswer", true, false, 60, None, true, srCancel, 30, 30},
        {"SwitchedOff", true, true, 30, IdOk, true, srOk, 30, 0},
        {"SwitchedOn", false, false, 30, IdOk, true, srOk, 30, 30},
        {"StaysOff", false, true, 60, IdOk, false, srOk, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        person = PairingPerson{};
        tDevice& dev = Fm2Gauge("A17");
        ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
        dev.Binding(dfAnforder).Fkt = c.requestWasOn ? affKeyb : affNone;
        dev.FM2Device->SetRequestTimeout(30);
        header.RequestNone = c.requestNone;
        header.TimeoutText = Seconds(c.edit);
        person.onWindow = [&](const PairingPerson::Window& w) {
            EXPECT_EQ(w.mode, 3);
            EXPECT_EQ(w.mainText, "~Taste am Sender lange drücken");
            if (c.answer != None) flows->SetSendRequestResult(c.answer == IdOk);
            return c.answer != None;
        };
        EXPECT_EQ(flows->StartSendRequestTimeout(), c.sends);
        if (c.sends) {
            ASSERT_TRUE(Run(1000));
        }
        EXPECT_EQ(flows->Result(), c.result);
        EXPECT_EQ(person.windows.size(), c.sends ? 1u : 0u);
        EXPECT_EQ(dev.RequestTimeout, c.kept);
        EXPECT_EQ(ChannelTimeout(dev), c.channel);
    }
}

// A time-out the transmitter confirmed, and the one an unpairing clears,
// reach the gauge's sleeping worker at once: its sleep follows the time-out.
TEST_F(Fm2Flows, TheTimeoutTheTransmitterTookWakesTheSleepingWorker) {
    for (const bool unpair : {false, true}) {
        SCOPED_TRACE(unpair ? "unpairing" : "new time-out confirmed");
        TearDown();
        person = PairingPerson{};
        tDevice& dev = Fm2Gauge("A17");
        ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
        sleepLong = true;
        d->StartThread(dev.LstDeviceIndex);
        header.TimeoutText = Seconds(60);
        person.onWindow = [&](const PairingPerson::Window&) {
            flows->SetSendRequestResult(true);
            return true;
        };
        ASSERT_TRUE(FreshPass(dev));
        const int before = passes.load();
        ASSERT_TRUE(unpair ? flows->Click() : flows->StartSendRequestTimeout());
        ASSERT_TRUE(Run(3000));
        EXPECT_EQ(dev.RequestTimeout, unpair ? 0 : 60);
        EXPECT_TRUE(WokenSince(before));
        sleepLong = false;
    }
}

// ---- blue-DAT --------------------------------------------------------------

const char* const kSimFile = QUORIX_BLUEDAT_SIM_FILE;

class BlueDatFlows : public RadioFlowTest {
  protected:
    void SetUp() override { sim.Reset(); }

    tDevice& BlueDatGauge(const std::string& id) {
        tDataModuleEnv e = radioEnv();
        e.blueDatLibraryFile = kSimFile;
        d = std::make_unique<TD>(e);
        d->ebCreateLibrary();
        EXPECT_TRUE(Eventually([&] { return d->EliasBlueDatLib()->ReceiverCount() > 0; }));
        EXPECT_TRUE(Eventually([&] { return d->EliasBlueDatLib()->IsNoAction(); }));
        d->GetDevices(true, false, false, false, false, true, false);
        EXPECT_TRUE(d->CreateNewBlueDatDevice()) << d->LastCreateError;
        tDevice& dev = d->LstDevices.At(d->LstDevices.Count() - 1);
        dev.BlueDatDevice->Id = id;
        if (!id.empty()) sim.AddGauge(id, 30);
        dev.RequestTimeout = 30;
        dev.Binding(dfAnforder).Fkt = affKeyb;
        dev.BlueDatDevice->SetRequestTimeout(30);
        MakeFlows(dev);
        header.RequestNone = false;
        header.TimeoutText = Seconds(60);
        return dev;
    }

    // The receiver's calls naming a transmitter (the search switches and
    // the polls left out), once its worker has nothing left to do.
    std::vector<std::string> TransmitterCalls() {
        EXPECT_TRUE(Eventually([&] { return d->EliasBlueDatLib()->IsNoAction(); }));
        std::vector<std::string> out;
        for (const std::string& call : sim.Calls())
            if (call.find("Transmitter(") != std::string::npos) out.push_back(call);
        return out;
    }

    sim::BlueDatSimulator sim{kSimFile};
};

// With the transmitter off, OK waits up to 20 s for its key: Cancel ends the
// wait at once without a message; without Cancel the wait times out with a
// message. Either way nothing is sent and the device keeps its timeout.
TEST_F(BlueDatFlows, TheWaitForTheTransmitterEndsOnCancelOrAfter20Seconds) {
    for (const bool pressCancel : {true, false}) {
        SCOPED_TRACE(pressCancel ? "Cancel" : "time-out");
        TearDown();
        person = PairingPerson{};
        cancel = false;
        tDevice& dev = BlueDatGauge("BD1001");
        dev.BlueDatDevice->IsOn = false;

        ASSERT_TRUE(flows->StartSendRequestTimeout());
        EXPECT_FALSE(Run(5000));
        EXPECT_EQ(person.infos, (std::vector<std::string>{"~Taste am Sender kurz drücken"}));
        EXPECT_EQ(person.infoHeld, 1);
        if (pressCancel) {
            cancel = true;
            ASSERT_TRUE(Run(100));
            EXPECT_EQ(flows->Result(), srCancel);
            EXPECT_TRUE(person.messages.empty());
        } else {
            EXPECT_FALSE(Run(14000));
            ASSERT_TRUE(Run(1100));
            EXPECT_EQ(flows->Result(), srOk);
            EXPECT_EQ(person.messages, (std::vector<std::string>{"~Timeout"}));
        }
        EXPECT_EQ(person.infoHeld, 0);
        EXPECT_TRUE(person.windows.empty());
        EXPECT_EQ(dev.RequestTimeout, 30);
        EXPECT_EQ(dev.BlueDatDevice->RequestTimeout, 30);
    }
}

// Cancel, or the program's end, while the exchange lets the receiver
// settle before the send: the exchange ends at once, the time-out never goes
// out, the transmitter is not shut down, and the link keeps its time-out.
TEST_F(BlueDatFlows, NothingIsSentOnceTheDialogIsCancelledOrTheProgramEnds) {
    for (const bool byEnd : {false, true}) {
        SCOPED_TRACE(byEnd ? "end" : "Cancel");
        TearDown();
        person = PairingPerson{};
        cancel = false;
        tDevice& dev = BlueDatGauge("BD1001");
        tBlueDatDevice& link = *dev.BlueDatDevice;
        link.IsOn = true;
        ASSERT_TRUE(flows->StartSendRequestTimeout());
        EXPECT_FALSE(Run(500)) << "the send waits for the receiver to settle";
        ASSERT_TRUE(Eventually([&] { return d->EliasBlueDatLib()->IsNoAction(); }));
        sim.ClearCalls();
        {
            // The end asked for inside the dialog's wait, as a signal does.
            WaitGate& gate = WaitGate::main();
            const WaitGate::Wait dialog(gate, "dialog");
            if (byEnd)
                gate.ask(WaitGate::Action::End, [] {});
            else
                cancel = true;
            EXPECT_TRUE(Run(100)) << "the exchange did not end at once";
        }
        EXPECT_EQ(flows->Result(), srCancel);
        ASSERT_TRUE(Eventually([&] { return d->EliasBlueDatLib()->IsNoAction(); }));
        for (const std::string& call : sim.Calls())
            EXPECT_TRUE(call.rfind("SetSwitchOffTime", 0) != 0 && call.rfind("ShutDownTransmitter", 0) != 0)
                << call;
        EXPECT_EQ(sim.SwitchOffTime("BD1001"), 30);
        EXPECT_EQ(link.RequestTimeout, 30);
        EXPECT_EQ(dev.RequestTimeout, 30);
    }
}

// After the new timeout went out, the transmitter must switch off to take
// it. When it does not within 20 s, the exchange is a failure (the dialog
// stays open) and the device and link keep the old timeout.
TEST_F(BlueDatFlows, ATransmitterThatNeverSwitchesOffAfterTheSendIsAFailure) {
    for (const bool goesOff : {true, false}) {
        SCOPED_TRACE(goesOff ? "goes off" : "stays on");
        TearDown();
        person = PairingPerson{};
        tDevice& dev = BlueDatGauge("BD1001");
        tBlueDatDevice& link = *dev.BlueDatDevice;
        link.IsOn = true;
        // The main window's part: the transmitter's off event after the
        // shut-down reaches the link.
        each = [&] {
            if (goesOff && !person.infos.empty() && person.infos.back() == "~Bitte warten.")
                link.IsOn = false;
        };
        person.onWindow = [](const PairingPerson::Window&) { return true; };

        ASSERT_TRUE(flows->StartSendRequestTimeout());
        ASSERT_TRUE(Run(30000));
        EXPECT_EQ(person.infoHeld, 0);
        if (goesOff) {
            EXPECT_EQ(flows->Result(), srOk);
            ASSERT_EQ(person.windows.size(), 2u);
            EXPECT_EQ(person.windows[0].mode, 3);
            EXPECT_EQ(person.windows[1].mode, 2);
            EXPECT_EQ(dev.RequestTimeout, 60);
            EXPECT_EQ(link.RequestTimeout, 60);
        } else {
            EXPECT_EQ(flows->Result(), srNotOk);
            EXPECT_EQ(person.messages, (std::vector<std::string>{"~Timeout"}));
            EXPECT_TRUE(person.windows.empty());
            EXPECT_EQ(dev.RequestTimeout, 30);
            EXPECT_EQ(link.RequestTimeout, 30);
        }
        each = nullptr;
    }
}

// A time-out the transmitter took (switched off when told to shut down)
// reaches the gauge's sleeping worker at once.
TEST_F(BlueDatFlows, TheTimeoutTheTransmitterTookWakesTheSleepingWorker) {
    tDevice& dev = BlueDatGauge("BD1001");
    tBlueDatDevice& link = *dev.BlueDatDevice;
    ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
    link.IsOn = true;
    each = [&] {
        if (!person.infos.empty() && person.infos.back() == "~Bitte warten.") link.IsOn = false;
    };
    person.onWindow = [](const PairingPerson::Window&) { return true; };
    sleepLong = true;
    d->StartThread(dev.LstDeviceIndex);
    ASSERT_TRUE(FreshPass(dev));
    const int before = passes.load();
    ASSERT_TRUE(flows->StartSendRequestTimeout());
    ASSERT_TRUE(Run(30000));
    EXPECT_EQ(flows->Result(), srOk);
    EXPECT_EQ(dev.RequestTimeout, 60);
    EXPECT_TRUE(WokenSince(before));
    sleepLong = false;
    each = nullptr;
}

// A receiver pulled while the dialog waits for it to finish never
// finishes: the wait ends after its bound with the no-receiver message, and
// no pairing starts.
TEST_F(BlueDatFlows, AReceiverPulledDuringTheWaitEndsTheFlowWithAMessage) {
    tDevice& dev = BlueDatGauge("");
    auto lib = d->EliasBlueDatLib();
    // The receiver is busy pairing another channel when the operator clicks.
    ASSERT_TRUE(lib->AddNextAction(tEB_Action::ebWaitPairing, 5));
    ASSERT_TRUE(Eventually([&] { return lib->Th_AktAction() == tEB_Action::ebWaitPairing; }));
    ASSERT_TRUE(flows->Click());
    EXPECT_FALSE(Run(500));
    sim.UnplugReceiver();
    ASSERT_TRUE(Run(kBlueDatLibWaitMs));
    EXPECT_EQ(person.messages, (std::vector<std::string>{"~Kein blueDAT-Empfänger gefunden!"}));
    EXPECT_TRUE(person.windows.empty());
    EXPECT_FALSE(dev.BlueDat_Pairing);
    EXPECT_FALSE(dev.IsOpen.load());
}

// Unpairing switches the transmitter off, takes it off the receiver and
// forgets it once the receiver has nothing pending.
TEST_F(BlueDatFlows, UnpairingForgetsTheTransmitter) {
    tDevice& dev = BlueDatGauge("BD1001");
    ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
    ASSERT_TRUE(Eventually([&] { return sim.InList("BD1001"); }));
    sim.ClearCalls();
    header.DeviceName = "BD1001";
    // The receiver's worker runs in real time: the clock moves no faster.
    each = [] { std::this_thread::sleep_for(2ms); };
    ASSERT_TRUE(flows->Click());
    ASSERT_TRUE(Run(kBlueDatLibWaitMs + 2000));
    EXPECT_TRUE(person.messages.empty()) << person.messages.front();
    EXPECT_EQ(dev.BlueDatDevice->Id, "");
    EXPECT_EQ(dev.DeviceName, dev.PortName());
    EXPECT_FALSE(dev.IsOpen.load());
    const auto syms = poster.messagesOf(WM_FUNKSYM);
    EXPECT_FALSE(syms.empty());
    EXPECT_EQ(TransmitterCalls(),
              (std::vector<std::string>{"ShutDownTransmitter(BD1001)", "RemoveTransmitter(BD1001)"}));
    EXPECT_FALSE(sim.InList("BD1001"));
}

// The dialog closes while an unpairing runs: the transmitter is forgotten
// all the same, its id does not stay on the link, and the receiver still
// takes it off its list.
TEST_F(BlueDatFlows, ClosingTheDialogDuringAnUnpairingForgetsTheTransmitter) {
    tDevice& dev = BlueDatGauge("BD1001");
    ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
    ASSERT_TRUE(Eventually([&] { return sim.InList("BD1001"); }));
    header.DeviceName = "BD1001";
    ASSERT_TRUE(flows->Click());
    // The first steps shut the transmitter down; the dialog closes in the
    // pause after it (the clock does not move).
    flows->Step();
    clock.advance(kIntfActionDelayMs + 1);
    for (int i = 0; i < 5; ++i) flows->Step();
    ASSERT_EQ(dev.BlueDatDevice->Id, "BD1001") << "the unpairing has not ended yet";
    flows->EndPairing();
    EXPECT_EQ(dev.BlueDatDevice->Id, "");
    EXPECT_FALSE(dev.IsOpen.load());
    const auto calls = TransmitterCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RemoveTransmitter(BD1001)"), calls.end())
        << testing::PrintToString(calls);
    EXPECT_FALSE(sim.InList("BD1001"));
}

// The transmitter asks to be configured: a long key press, then, once the
// window closed on its event, a short one. The FM2 event "id occupied" is
// a message.
TEST_F(BlueDatFlows, ATransmitterAskingForConfigurationIsGuidedThroughItsKeyPresses) {
    BlueDatGauge("BD1001");
    for (const bool longPressSeen : {true, false}) {
        SCOPED_TRACE(longPressSeen);
        person.windows.clear();
        person.onWindow = [&](const PairingPerson::Window& w) { return w.mode == 3 ? longPressSeen : true; };
        flows->BlueDatCmdGotoConfig();
        ASSERT_EQ(person.windows.size(), longPressSeen ? 2u : 1u);
        EXPECT_EQ(person.windows[0].mode, 3);
        EXPECT_EQ(person.windows[0].mainText, "~Taste am Sender lange drücken");
        if (longPressSeen) {
            EXPECT_EQ(person.windows[1].mode, 2);
            EXPECT_EQ(person.windows[1].mainText, "~Taste am Sender kurz drücken");
        }
    }
    flows->MsgIdOccupied();
    EXPECT_EQ(person.messages, (std::vector<std::string>{"~Gerätenummer bereits vergeben"}));
}

// Without the radio hardware a click shows the device list window's message
// and starts nothing.
TEST_F(BlueDatFlows, AClickWithoutAReceiverOnlySaysSo) {
    tDevice& dev = BlueDatGauge("");
    sim.UnplugReceiver();
    ASSERT_TRUE(Eventually([&] { return d->EliasBlueDatLib()->ReceiverCount() == 0; }));
    EXPECT_FALSE(flows->Click());
    EXPECT_FALSE(flows->Running());
    EXPECT_EQ(person.messages, (std::vector<std::string>{"~Kein blueDAT-Empfänger gefunden!"}));
    EXPECT_FALSE(dev.IsOpen.load());
}

}  // namespace
}  // namespace quorix::test
