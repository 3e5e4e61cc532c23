/*
 * Tests the BlueDat binding against the simulator library: the receiver check run at construction,
 * and the callbacks that turn receiver counts, values and transmitter states into
 * WM_BLUEDATMESSAGE posts. They also cover the queued actions a background worker turns into
 * library calls, the pairing sequence with its polling and time-outs, and destruction while
 * callbacks are running. Tests queue actions with AddNextAction and then wait with idle until both
 * the worker and the simulator have nothing left. Time-outs are reached by advancing the fake
 * clock, while waits on the threads use bounded real time.
 */
#include "links/bluedat/EliasBlueDatLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BlueDatFixture.h"
#include "links/bluedat/BlueDatDevice.h"

namespace quorix::test {
namespace {

using Calls = std::vector<std::string>;

// The calls since the last clear that begin with one of `names`.
Calls callsOf(const sim::BlueDatSimulator& sim, std::initializer_list<std::string_view> names) {
    // rfind at position 0 is a prefix test, so "SetSearchMode" matches "SetSearchMode(0)". Calls
    // keep the simulator's recording order, and a call matching two names is added once per name.
    Calls out;
    for (const std::string& call : sim.Calls())
        for (std::string_view name : names)
            if (call.rfind(name, 0) == 0) out.push_back(call);
    return out;
}

// ---- loading and the receiver check -----------------------------------------

struct CheckCase {
    const char* name;
    // The simulator's receiver count before the binding is built.
    int receivers;
    int forcedResult;  // 0: none
    // The ReceiverCount the check must leave behind.
    int expectedCount;
};

class ReceiverCheck : public BlueDatFixture, public ::testing::WithParamInterface<CheckCase> {};

// The check calls RequestMeasurementValue with id 00 and derives the count from the result. A
// forced -15 or -7 yields zero, while -2 still counts the plugged receiver. Its single
// evReceiverCheck post carries lParam -1 instead of a device index.
TEST_P(ReceiverCheck, SetsTheCountAndReportsItWithLParamMinus1) {
    const CheckCase& c = GetParam();
    sim.SetReceiverCount(c.receivers);
    if (c.forcedResult != 0) sim.ForceResult("RequestMeasurementValue", c.forcedResult);
    make();
    EXPECT_EQ(lib->ReceiverCount(), c.expectedCount);
    const auto checks = events(Lib::evReceiverCheck);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].lParam, -1);
    EXPECT_EQ(callsOf(sim, {"RequestMeasurementValue"}), Calls{"RequestMeasurementValue(00,0)"});
}

// The last argument names each instance after its case's name field, so a failure shows up under
// names such as Minus15.
INSTANTIATE_TEST_SUITE_P(Results, ReceiverCheck,
                         ::testing::Values(CheckCase{"Plugged", 1, 0, 1}, CheckCase{"NoReceiver", 0, 0, 0},
                                           CheckCase{"Minus15", 1, -15, 0}, CheckCase{"Minus7", 1, -7, 0},
                                           CheckCase{"OtherFailureMeansPresent", 1, -2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A path that does not exist still builds a binding. The check reports zero receivers, and the
// queued actions finish without any library call. The pairing open ends at once, so no evTimeout
// is posted.
TEST_F(BlueDatFixture, WithoutTheLibraryTheCheckSaysNoReceiverAndActionsEnd) {
    make("/nonexistent/libblueDATInterface.so");
    EXPECT_FALSE(lib->LibraryLoaded());
    EXPECT_FALSE(lib->CallbacksRegistered());
    EXPECT_EQ(lib->ReceiverCount(), 0);
    EXPECT_EQ(events(Lib::evReceiverCheck).size(), 1u);

    tBlueDatDevice device(0, 3, lib);
    device.StartOpenChannel(1, "A1", "Wexelplug", false, 0);
    device.Anforderung();
    device.StartOpenChannel(1, "", "Wexelplug", true, 0);
    EXPECT_TRUE(device.IsConnected);
    EXPECT_TRUE(idle());
    // The pairing ended at once instead of waiting for a library that is not there.
    EXPECT_TRUE(events(Lib::evTimeout).empty());
    EXPECT_TRUE(sim.Calls().empty());
}

// The partial library loads but cannot register callbacks. HasFunction answers per name, and the
// count is 1 because the check's function is present.
TEST_F(BlueDatFixture, APartialLibraryRunsWithWhatItHas) {
    make(kPartialFile);
    EXPECT_TRUE(lib->LibraryLoaded());
    EXPECT_FALSE(lib->CallbacksRegistered());
    EXPECT_TRUE(lib->HasFunction("SetSearchMode"));
    EXPECT_FALSE(lib->HasFunction("AddTransmitter"));
    EXPECT_FALSE(lib->HasFunction("NoSuchFunction"));
    EXPECT_EQ(lib->ReceiverCount(), 1);

    bind(1, 4, "");
    // Channel 1 was bound to device 4 just above, so the time-out post must carry lParam 4.
    lib->AddNextAction(tEB_Action::ebWaitPairing, 1);
    ASSERT_TRUE(waitUntil([&] { return lib->Th_AktAction() == tEB_Action::ebWaitPairing; }));
    // Without the poll functions no transmitter can be found: the pairing
    // times out like one that found nothing. The worker notes the pairing's
    // start in its first step after taking the action, so the clock is moved
    // past the time-out until a step has seen it.
    bool timedOut = false;
    // Up to 50 passes of 100 ms bound the wait to about five seconds of real time.
    for (int i = 0; i < 50 && !timedOut; ++i) {
        clock.advance(Lib::kPairingTimeoutMs + 1);
        timedOut = waitForEvent(Lib::evTimeout, 4, 100ms);
    }
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(idle());
}

// Only one binding holds the library's callbacks: a second one built alongside gets none.
// Destroying the second does not take them from the first, as the plug count reaching 2 shows.
TEST_F(BlueDatFixture, ASecondBindingGetsNoCallbacks) {
    make();
    auto second = std::make_unique<Lib>(Lib::Setup{kSimFile, &poster, &clock, nullptr, {}});
    EXPECT_TRUE(lib->CallbacksRegistered());
    EXPECT_FALSE(second->CallbacksRegistered());
    second.reset();
    // The first still receives.
    sim.PlugReceiver();
    EXPECT_TRUE(sim.WaitIdle());
    EXPECT_EQ(lib->ReceiverCount(), 2);
}

// ---- callbacks -------------------------------------------------------------

TEST_F(BlueDatFixture, ReceiverCallbacksCountUpAndNeverBelowZero) {
    make();
    ASSERT_EQ(lib->ReceiverCount(), 1);
    sim.PlugReceiver();
    ASSERT_TRUE(sim.WaitIdle());
    EXPECT_EQ(lib->ReceiverCount(), 2);
    // Two unplugs bring 2 down to 0. The third unplug leaves 0 rather than -1.
    sim.UnplugReceiver();
    sim.UnplugReceiver();
    ASSERT_TRUE(sim.WaitIdle());
    EXPECT_EQ(lib->ReceiverCount(), 0);
    sim.UnplugReceiver();
    ASSERT_TRUE(sim.WaitIdle());
    EXPECT_EQ(lib->ReceiverCount(), 0);
}

// Channel 2 is bound to device 7 with transmitter A1, so the value post's lParam is 7. The payload
// text passes through unchanged, is stored in the channel's Mw, and is acknowledged once with
// SendAcknowledge(A1,1).
TEST_F(BlueDatFixture, AValueReachesItsDeviceAsMessage9WithThePayloadAndIsAcknowledged) {
    make();
    sim.AddGauge("A1", 0);
    tBlueDatDevice device(2, 7, lib);
    device.StartOpenChannel(3, "A1", "Wexelplug", false, 0);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(sim.InList("A1"));

    ASSERT_EQ(sim.SendValue("A1", "1.2;3.4;5.6"), 0);
    ASSERT_TRUE(waitForEvent(Lib::evNewValue, 7));
    ASSERT_TRUE(sim.WaitIdle());
    const auto values = events(Lib::evNewValue);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].payload, "1.2;3.4;5.6");
    EXPECT_EQ(lib->ChannelPars(2).Mw, "1.2;3.4;5.6");
    EXPECT_EQ(sim.AckCount("A1"), 1);
    EXPECT_EQ(sim.LastValueCallbackResult(), 0);
    EXPECT_EQ(callsOf(sim, {"SendAcknowledge"}), Calls{"SendAcknowledge(A1,1)"});
}

// The channel here is set up with bind and an add action rather than by a device. The transmitter
// is switched on first, and the request then makes the simulator answer through the value callback
// with the text given to SetNextValue.
TEST_F(BlueDatFixture, ARequestedValueArrivesThroughTheCallback) {
    make();
    sim.AddGauge("A1", 0);
    sim.SetNextValue("A1", "12.345");
    bind(0, 1, "A1");
    lib->AddNextAction(tEB_Action::ebAddTransmitter, 0);
    ASSERT_TRUE(idle());
    sim.SwitchOn("A1");
    ASSERT_TRUE(waitForEvent(Lib::evTransmitterOn, 1));
    lib->AddNextAction(tEB_Action::ebAnforderung, 0);
    ASSERT_TRUE(waitForEvent(Lib::evNewValue, 1));
    EXPECT_EQ(events(Lib::evNewValue)[0].payload, "12.345");
}

// Channels 2 and 5 are assigned with A1, channel 0 is free but carries B2, and channel 1 is
// assigned without an Id. Both gauges are added through spare channel 7, whose Id is then cleared.
// A1's value goes only to channel 2 (device 12). B2 matches no assigned channel, so the callback
// returns a negative result and no acknowledge is sent.
TEST_F(BlueDatFixture, OnlyTheFirstAssignedChannelWithTheSerialTakesAValue) {
    make();
    sim.AddGauge("A1", 0);
    sim.AddGauge("B2", 0);
    bind(2, 12, "A1");
    bind(5, 15, "A1");
    // A free channel that still carries an Id, and an assigned one without.
    lib->SetChannelPars(0, kChannelFree, 0, "B2", "", false, 0);
    bind(1, 11, "");
    for (const char* id : {"A1", "B2"}) {
        lib->SetChannelPars(7, kChannelFree, 0, id, "", false, 0);
        lib->AddNextAction(tEB_Action::ebAddTransmitter, 7);
        ASSERT_TRUE(idle());
    }
    lib->SetChannelPars(7, kChannelFree, 0, "", "", false, 0);

    ASSERT_EQ(sim.SendValue("A1", "7.5"), 0);
    ASSERT_TRUE(sim.WaitIdle());
    ASSERT_EQ(events(Lib::evNewValue).size(), 1u);
    EXPECT_EQ(events(Lib::evNewValue)[0].lParam, 12);
    EXPECT_EQ(lib->ChannelPars(2).Mw, "7.5");
    EXPECT_EQ(lib->ChannelPars(5).Mw, "");

    // B2 belongs to no assigned channel: dropped and not acknowledged.
    ASSERT_EQ(sim.SendValue("B2", "9.9"), 0);
    ASSERT_TRUE(sim.WaitIdle());
    EXPECT_EQ(events(Lib::evNewValue).size(), 1u);
    EXPECT_EQ(sim.AckCount("B2"), 0);
    EXPECT_LT(sim.LastValueCallbackResult(), 0);
    EXPECT_EQ(lib->ChannelPars(0).Mw, "");
}

// Each state sent to A1 posts its event with lParam 9, the device bound to channel 3, and payload
// A1. State 7 posts nothing and leaves IsOn true, and only state 1 clears IsOn.
TEST_F(BlueDatFixture, TransmitterStatesSetIsOnAndPostTheirEvents) {
    make();
    sim.AddGauge("A1", 0);
    bind(3, 9, "A1");
    lib->AddNextAction(tEB_Action::ebAddTransmitter, 3);
    ASSERT_TRUE(idle());
    struct Step {
        const char* name;
        int state;
        int event;  // -1: none
        bool isOn;
    };
    const Step steps[] = {
        {"on", 0, Lib::evTransmitterOn, true},
        {"configuration", 2, Lib::evTransmitterConfig, true},
        {"unknown state", 7, -1, true},
        {"off", 1, Lib::evTransmitterOff, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        poster.clear();
        sim.SendState("A1", s.state);
        ASSERT_TRUE(sim.WaitIdle());
        const auto posted = poster.messagesOf(WM_BLUEDATMESSAGE);
        if (s.event < 0) {
            EXPECT_TRUE(posted.empty());
        } else {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].wParam, s.event);
            EXPECT_EQ(posted[0].lParam, 9);
            EXPECT_EQ(posted[0].payload, "A1");
        }
        EXPECT_EQ(lib->ChannelPars(3).IsOn, s.isOn);
    }
}

// SetMessageGeneration stamps the generation field of later posts with the given value, here 42.
TEST_F(BlueDatFixture, MessagesCarryTheDeviceSetGeneration) {
    make();
    sim.AddGauge("A1", 0);
    bind(0, 2, "A1");
    lib->AddNextAction(tEB_Action::ebAddTransmitter, 0);
    ASSERT_TRUE(idle());
    lib->SetMessageGeneration(42);
    sim.SendValue("A1", "1");
    ASSERT_TRUE(waitForEvent(Lib::evNewValue));
    EXPECT_EQ(events(Lib::evNewValue)[0].generation, 42u);
}

// ---- transmitter actions ---------------------------------------------------

TEST_F(BlueDatFixture, RemovingATransmitterSwitchesTheSearchAroundItInTheReceiversOrder) {
    make();
    sim.AddGauge("A1", 0);
    tBlueDatDevice device(4, 6, lib);
    device.StartOpenChannel(1, "A1", "Wexelplug", false, 0);
    ASSERT_TRUE(idle());
    sim.ClearCalls();
    // Closing a channel that has an Id queues a removal. The expected list shows it wrapped in
    // search-mode switches 0, 1 before and 0, 1, 0 after, ending with search off.
    device.StartCloseChannel();
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim.Calls(), (Calls{"SetSearchMode(0)", "SetSearchMode(1)", "RemoveTransmitter(A1)",
                                  "SetSearchMode(0)", "SetSearchMode(1)", "SetSearchMode(0)"}));
    EXPECT_FALSE(sim.InList("A1"));
}

// Every case rebinds channel 6 to device 8 with A1, so each case's time-out and device type apply.
// The type Lentovaris 25HKe VT40 adds a SetState call selecting the parser protocol. A request
// time of 0 is written as the default 5. ebOpenChannel is accepted by AddNextAction but makes no
// call.
TEST_F(BlueDatFixture, ActionsCallTheLibraryWithTheChannelsTransmitter) {
    struct Case {
        const char* name;
        tEB_Action action;
        std::int32_t requestTimeout;
        std::string deviceType;
        Calls expected;
    };
    const Case cases[] = {
        {"add", tEB_Action::ebAddTransmitter, 0, "Wexelplug", {"AddTransmitter(A1)"}},
        {"add selects the value format",
         tEB_Action::ebAddTransmitter,
         0,
         "Lentovaris 25HKe VT40",
         {"AddTransmitter(A1)", "SetState(A1,ParserProtocol,Zorv Rivulan VT 40)"}},
        {"switch-off time chosen", tEB_Action::ebSetRequestTime, 120, "", {"SetSwitchOffTime(A1,120)"}},
        // One default for "none chosen", the same the pairing writes.
        {"switch-off time default", tEB_Action::ebSetRequestTime, 0, "", {"SetSwitchOffTime(A1,5)"}},
        {"request", tEB_Action::ebAnforderung, 0, "", {"RequestMeasurementValue(A1,0)"}},
        {"shut down", tEB_Action::ebShutDown, 0, "", {"ShutDownTransmitter(A1)"}},
        {"never queued", tEB_Action::ebOpenChannel, 0, "", {}},
    };
    make();
    sim.AddGauge("A1", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bind(6, 8, "A1", c.requestTimeout, c.deviceType);
        sim.ClearCalls();
        ASSERT_TRUE(lib->AddNextAction(c.action, 6));
        ASSERT_TRUE(idle());
        EXPECT_EQ(sim.Calls(), c.expected);
    }
}

// Channel 2 is assigned but its Id is empty, so each queued action is accepted and then ends
// before any library call.
TEST_F(BlueDatFixture, AnActionWhoseTransmitterWasForgottenCallsNothing) {
    make();
    bind(2, 3, "");
    sim.ClearCalls();
    for (tEB_Action a : {tEB_Action::ebAddTransmitter, tEB_Action::ebRemoveTransmitter,
                         tEB_Action::ebAnforderung, tEB_Action::ebShutDown, tEB_Action::ebSetRequestTime})
        lib->AddNextAction(a, 2);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(sim.Calls().empty());
}

// Channels 8 and above are refused by both queue calls. ChannelPars outside the table, including
// -1, returns a free entry rather than failing.
TEST_F(BlueDatFixture, QueueRefusesChannelsOutsideTheTable) {
    make();
    EXPECT_FALSE(lib->AddNextAction(tEB_Action::ebAnforderung, 8));
    EXPECT_FALSE(lib->InsertNextAction(tEB_Action::ebAnforderung, 200));
    EXPECT_EQ(lib->ChannelPars(8).LstDeviceIndex, kChannelFree);
    EXPECT_EQ(lib->ChannelPars(-1).LstDeviceIndex, kChannelFree);
}

// ---- pairing ---------------------------------------------------------------

class Pairing : public BlueDatFixture {
  protected:
    static constexpr int kChannel = 2;
    static constexpr std::int32_t kDevice = 5;

    // Starts a pairing on kChannel for a device with `requestTimeout`.
    void startPairing(std::int32_t requestTimeout, const std::string& oldId = "") {
        // startPairing builds the binding itself, so tests set up the simulator's gauges and
        // announcements before calling it.
        make();
        device = std::make_unique<tBlueDatDevice>(kChannel, kDevice, lib);
        device->StartOpenChannel(1, oldId, "Wexelplug", true, requestTimeout);
    }

    // The device is destroyed first, while the binding it frees its channel in still exists.
    void TearDown() override {
        device.reset();
        BlueDatFixture::TearDown();
    }

    std::unique_ptr<tBlueDatDevice> device;
};

// An announced transmitter whose switch-off time already fits is paired without a configuration
// step; with none chosen, a reported 0 or the default both count as fitting. Each case starts from
// a fresh simulator, poster and binding.
TEST_F(Pairing, ATransmitterWithTheRightSwitchOffTimeIsPairedAtOnce) {
    struct Case {
        const char* name;
        std::int32_t requestTimeout;
        int reported;
    };
    const Case cases[] = {
        {"none chosen, none set", 0, 0},
        // The default that "none chosen" writes counts as right.
        {"none chosen, default set", 0, Lib::kDefaultSwitchOffTime},
        {"chosen and set", 120, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.reset();
        lib.reset();
        poster.clear();
        sim.Reset();
        sim.AddGauge("A1", c.reported);
        sim.Announce("A1");
        startPairing(c.requestTimeout);
        ASSERT_TRUE(waitForEvent(Lib::evPaired, kDevice));
        ASSERT_TRUE(idle());
        EXPECT_EQ(events(Lib::evPaired)[0].payload, "A1");
        EXPECT_EQ(lib->ChannelPars(kChannel).Id, "A1");
        EXPECT_TRUE(sim.InList("A1"));
        EXPECT_FALSE(sim.SearchMode());
        EXPECT_TRUE(callsOf(sim, {"SetSwitchOffTime", "ShutDownTransmitter"}).empty());
    }
}

// The old transmitter OLD is removed first, with the same search-mode wrapping as a channel close,
// before A1 is paired on the channel.
TEST_F(Pairing, ANewPairingRemovesTheOldTransmitterFirst) {
    sim.AddGauge("OLD", 0);
    sim.AddGauge("A1", 0);
    sim.Announce("A1");
    startPairing(0, "OLD");
    ASSERT_TRUE(waitForEvent(Lib::evPaired, kDevice));
    EXPECT_EQ(callsOf(sim, {"SetSearchMode", "RemoveTransmitter"}),
              (Calls{"SetSearchMode(0)", "SetSearchMode(1)", "RemoveTransmitter(OLD)", "SetSearchMode(0)",
                     "SetSearchMode(1)", "SetSearchMode(0)"}));
    EXPECT_EQ(lib->ChannelPars(kChannel).Id, "A1");
}

// A1 reports 120 but none was chosen, so the pairing posts evPairedConfig and waits. Once the
// transmitter is switched on, the default 5 is written and the transmitter shut down, IsOn clears,
// and evConfigWritten follows with no time-out.
TEST_F(Pairing, ATransmitterWithAnotherSwitchOffTimeIsConfigured) {
    sim.AddGauge("A1", 120);
    sim.Announce("A1");
    startPairing(0);
    ASSERT_TRUE(waitForEvent(Lib::evPairedConfig, kDevice));
    // The pairing stays the running action while it waits for the operator.
    EXPECT_EQ(lib->Th_AktAction(), tEB_Action::ebWaitPairing);
    EXPECT_FALSE(lib->IsNoAction());

    sim.SwitchOn("A1");
    ASSERT_TRUE(waitForEvent(Lib::evConfigWritten, kDevice));
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim.SwitchOffTime("A1"), 5);
    EXPECT_EQ(callsOf(sim, {"SetSwitchOffTime", "ShutDownTransmitter"}),
              (Calls{"SetSwitchOffTime(A1,5)", "ShutDownTransmitter(A1)"}));
    EXPECT_FALSE(lib->ChannelPars(kChannel).IsOn);
    EXPECT_TRUE(events(Lib::evTimeout).empty());
}

// A1 is already held by channel 5, so each poll skips it. Advancing one poll interval brings a
// second GetNewTransmitterSerialnumber call. Once the pairing time-out passes, evTimeout is
// posted, search is off, and channel 5 keeps A1.
TEST_F(Pairing, ASerialAnotherChannelHoldsIsSkippedUntilTheTimeout) {
    sim.AddGauge("A1", 0);
    sim.Announce("A1");
    make();
    bind(5, 50, "A1");
    device = std::make_unique<tBlueDatDevice>(kChannel, kDevice, lib);
    device->StartOpenChannel(1, "", "Wexelplug", true, 0);
    ASSERT_TRUE(waitUntil([&] { return !callsOf(sim, {"GetNewTransmitterSerialnumber"}).empty(); }));
    clock.advance(Lib::kPollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return callsOf(sim, {"GetNewTransmitterSerialnumber"}).size() >= 2; }));
    EXPECT_TRUE(events(Lib::evPaired).empty());
    EXPECT_TRUE(events(Lib::evPairedConfig).empty());
    EXPECT_EQ(lib->ChannelPars(kChannel).Id, "");

    clock.advance(Lib::kPairingTimeoutMs);
    ASSERT_TRUE(waitForEvent(Lib::evTimeout, kDevice));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(sim.SearchMode());
    EXPECT_EQ(lib->ChannelPars(5).Id, "A1");
}

// There are three ways for the configuration step to fail: the transmitter never comes on,
// SetSwitchOffTime is refused with -4, or ShutDownTransmitter returns 0 while the transmitter
// stays on. The clock is advanced only when nothing is forced or the transmitter stays on; a
// refused write posts evTimeout without it.
TEST_F(Pairing, TheConfigurationEndsWithATimeoutWhenTheOperatorDoesNotAct) {
    struct Case {
        const char* name;
        bool switchOn;       // the transmitter comes on
        bool keepsOn;        // ... and does not go off when told to
        const char* forced;  // a library function that fails
        Calls written;
    };
    const Case cases[] = {
        {"never switched on", false, false, nullptr, {}},
        {"write refused", true, false, "SetSwitchOffTime", {"SetSwitchOffTime(A1,5)"}},
        {"never went off",
         true,
         true,
         "ShutDownTransmitter",
         {"SetSwitchOffTime(A1,5)", "ShutDownTransmitter(A1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.reset();
        lib.reset();
        poster.clear();
        sim.Reset();
        sim.AddGauge("A1", 120);
        sim.Announce("A1");
        if (c.forced) sim.ForceResult(c.forced, c.keepsOn ? 0 : -4);
        startPairing(0);
        ASSERT_TRUE(waitForEvent(Lib::evPairedConfig, kDevice));
        if (c.switchOn) {
            sim.SwitchOn("A1");
            ASSERT_TRUE(waitUntil([&] { return !callsOf(sim, {"SetSwitchOffTime"}).empty(); }));
        }
        if (!c.forced || c.keepsOn) {
            clock.advance(Lib::kPairingTimeoutMs + 1);
        }
        ASSERT_TRUE(waitForEvent(Lib::evTimeout, kDevice));
        ASSERT_TRUE(idle());
        EXPECT_TRUE(events(Lib::evConfigWritten).empty());
        EXPECT_EQ(callsOf(sim, {"SetSwitchOffTime", "ShutDownTransmitter"}), c.written);
        EXPECT_FALSE(sim.SearchMode());
    }
}

// EndPairing from a device on channel 3 leaves the pairing on channel 2 running. The pairing
// device's own EndPairing ends both the wait and the search, and no evTimeout is posted.
TEST_F(Pairing, EndPairingEndsTheWaitAndTheSearch) {
    startPairing(0);
    // Nothing to find: the pairing keeps polling.
    ASSERT_TRUE(
        waitUntil([&] { return lib->Th_AktAction() == tEB_Action::ebWaitPairing && sim.SearchMode(); }));
    // Another channel's end leaves it running.
    tBlueDatDevice other(3, 8, lib);
    other.EndPairing();
    EXPECT_EQ(lib->Th_AktAction(), tEB_Action::ebWaitPairing);
    device->EndPairing();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitUntil([&] { return !sim.SearchMode(); }));
    EXPECT_TRUE(events(Lib::evTimeout).empty());
}

// ---- closing ---------------------------------------------------------------

TEST_F(Pairing, DestroyDuringAConfigurationWaitReturnsWellWithinTheBound) {
    sim.AddGauge("A1", 120);
    sim.Announce("A1");
    startPairing(0);
    ASSERT_TRUE(waitForEvent(Lib::evPairedConfig, kDevice));
    // With the device gone, the binding's destruction is timed. It must stay under kCloseBoundMs
    // even though the pairing is waiting for the operator, and it unregisters the callbacks.
    device.reset();
    const auto start = std::chrono::steady_clock::now();
    lib.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Lib::kCloseBoundMs));
    EXPECT_FALSE(sim.CallbacksRegistered());
}

// Blocks inside the value callback until the test lets it go.
class GatedPoster final : public MessagePoster {
  public:
    using MessagePoster::post;
    // Posts other than evNewValue are dropped. A value post sets inside_, wakes waitInside, and
    // blocks until release or five seconds pass, then sets left_.
    void post(WindowMessage message) override {
        if (message.wParam != tEliasBlueDatLib::evNewValue) return;
        std::unique_lock lock(mutex_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, 5s, [&] { return released_; });
        left_ = true;
    }
    bool waitInside() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return inside_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool left() {
        std::lock_guard lock(mutex_);
        return left_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool released_ = false;
    bool left_ = false;
};

// The binding is built on the gated poster, so make is not used and only the worker's idleness is
// awaited. A value blocks inside the callback while a second thread releases it after 50 ms.
// Meanwhile this thread resets the binding, and left must already be true when reset returns.
TEST_F(BlueDatFixture, DestroyWaitsForARunningCallbackAndStopsTheRest) {
    GatedPoster gated;
    lib = std::make_shared<Lib>(Lib::Setup{kSimFile, &gated, &clock, nullptr, {}});
    ASSERT_TRUE(waitUntil([&] { return lib->IsNoAction(); }));
    sim.AddGauge("A1", 0);
    bind(0, 1, "A1");
    lib->AddNextAction(tEB_Action::ebAddTransmitter, 0);
    ASSERT_TRUE(idle());
    ASSERT_EQ(sim.SendValue("A1", "1"), 0);
    ASSERT_TRUE(gated.waitInside());
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        gated.release();
    });
    lib.reset();
    // The destructor returned only after the callback had left the binding.
    EXPECT_TRUE(gated.left());
    releaser.join();
    EXPECT_FALSE(sim.CallbacksRegistered());
    // Later events go nowhere.
    sim.SendState("A1", 0);
    EXPECT_TRUE(sim.WaitIdle());
}

// Over five rounds, the binding is destroyed while another thread keeps sending values, states and
// receiver plugs, and an action was just queued. stop is set only after the reset, so callbacks
// keep arriving during destruction. Each round must still end with the simulator idle and the
// callbacks unregistered.
TEST_F(BlueDatFixture, DestroyWhileValuesStreamIn) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        sim.Reset();
        make();
        sim.AddGauge("A1", 0);
        bind(0, 1, "A1");
        lib->AddNextAction(tEB_Action::ebAddTransmitter, 0);
        ASSERT_TRUE(idle());
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            while (!stop) {
                sim.SendValue("A1", "1.0");
                sim.SendState("A1", 0);
                sim.PlugReceiver();
                std::this_thread::yield();
            }
        });
        ASSERT_TRUE(waitForEvent(Lib::evNewValue));
        lib->AddNextAction(tEB_Action::ebAnforderung, 0);
        lib.reset();
        stop = true;
        sender.join();
        EXPECT_TRUE(sim.WaitIdle());
        EXPECT_FALSE(sim.CallbacksRegistered());
        poster.clear();
    }
}

}  // namespace
}  // namespace quorix::test

namespace quorix::test {
namespace {

// With nothing queued the library's worker sleeps (up to a second): an
// action queued then wakes it, it does not wait out the sleep.
TEST_F(BlueDatFixture, AnActionQueuedWhileTheWorkerSleepsRunsAtOnce) {
    make();
    sim.AddGauge("A1", 0);
    bind(6, 8, "A1");
    ASSERT_TRUE(idle());
    // The worker has found its queue empty and gone to sleep by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim.ClearCalls();
    const auto start = std::chrono::steady_clock::now();
    // The 500 ms bound below is half the worker's longest idle sleep, so meeting it shows the
    // queued action woke the worker.
    ASSERT_TRUE(lib->AddNextAction(tEB_Action::ebAnforderung, 6));
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim.Calls(), (std::vector<std::string>{"RequestMeasurementValue(A1,0)"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
        << "the queued action waited for the worker's idle sleep to end";
}

}  // namespace
}  // namespace quorix::test
