// A parameter exchange run by the device's own worker thread while another
// thread (the settings dialog's) waits for it: what the waiting side sees is
// the state the dialog relies on, and the two threads share it without a
// data race (this runs under ThreadSanitizer with the core tests).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/params/DeviceParamsAbort.h"
#include "engine/workers/DeviceTimerThread.h"
#include "tests/engine/params/ParamsRig.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

using ParamsWorkerThread = ParamsRig;

// A command written for the worker is either still waiting, taken and
// running, or done: the waiting side reads the command slot first and the
// running action second, and once both are empty the result has been
// posted. A wait that could see both empty before the worker took the
// command would end before the exchange started.
//
// A stress test: the two threads meet at random, so the moment of the
// take-over is hit only now and then; the tests after it put the dialog's
// step exactly there.
TEST_F(ParamsWorkerThread, TakenAndDoneAreOneObservableState) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    tDevice& dev = *device;
    tDeviceTimerThread worker(
        [&](tDeviceTimerThread&) {
            DeviceThreadExecute(dev, 0, env);
            context.clock.advance(1);
        },
        0ms);
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::size_t before = Msgs(WM_DEVICEPARAMS).size();
        dev.NextAction = daGetDeviceParams;
        // The dialog's wait: the command slot first, then the running action.
        const auto end = std::chrono::steady_clock::now() + 10s;
        bool idle = false;
        while (!idle && std::chrono::steady_clock::now() < end) {
            idle = dev.NextAction.load() == daNone && dev.AktAction.load() == daNone;
            if (!idle) std::this_thread::yield();
        }
        ASSERT_TRUE(idle) << "the exchange did not end within its bound";
        ASSERT_EQ(Msgs(WM_DEVICEPARAMS).size(), before + 1) << "the wait ended before the exchange did";
    }
    worker.Terminate();
    worker.Join();
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>(kRounds, 0));
}

// The worker's pass, with the dialog's step put between its reading the
// mailbox and its taking the command over (the pass runs on this thread).
class TakeOver : public ParamsRig {
  protected:
    // Runs passes until the device is idle (bounded); true when it is.
    bool RunIdle() {
        for (int i = 0; i < 2000; ++i) {
            DeviceThreadExecute(*device, 0, env);
            context.clock.advance(10);
            if (device->AktAction.load() == daNone && device->NextAction.load() == daNone) return true;
        }
        return false;
    }
    // `step` runs once, inside the next take-over.
    void AtTheTake(std::function<void()> step) {
        stepped = false;
        device->ActionSlots.TakeProbe = [this, step = std::move(step)](tDeviceAction) {
            if (stepped) return;
            stepped = true;
            step();
        };
    }
    bool stepped = false;
};

// The waiting side never sees the command in neither place: at the moment
// the worker has read it and not yet taken it, it is still in the mailbox;
// once taken, it is the running action in the same step.
TEST_F(TakeOver, TheWaiterSeesTheCommandAtEveryMomentOfTheTake) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    device->NextAction = daGetDeviceParams;
    bool seenIdle = true;
    AtTheTake([&] { seenIdle = device->NextAction.load() == daNone && device->AktAction.load() == daNone; });
    EXPECT_EQ(device->StartNextAction(), daGetDeviceParams);
    EXPECT_TRUE(stepped);
    EXPECT_FALSE(seenIdle) << "the command was in neither place during the take";
    EXPECT_EQ(device->AktAction.load(), daGetDeviceParams);
    EXPECT_EQ(device->NextAction.load(), daNone);
}

// The dialog withdraws its command (its wait ran out, or it closed) just as
// the worker takes it: the command never reaches the gauge, or it runs and
// is aborted at once; it never runs unaborted while the dialog believes it
// withdrawn.
TEST_F(TakeOver, ACommandWithdrawnDuringTheTakeNeverRuns) {
    const tDeviceAction commands[] = {daGetDeviceParams, daGetChangedDeviceParams};
    for (tDeviceAction command : commands) {
        SCOPED_TRACE(static_cast<int>(command));
        Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
        poster.clear();
        Sent();
        device->NextAction = command;
        AtTheTake([&] { AbortDeviceParamsAction(*device); });
        ASSERT_TRUE(RunIdle());
        EXPECT_TRUE(stepped) << "the pass took nothing over";
        EXPECT_TRUE(Sent().empty()) << "the withdrawn exchange spoke to the gauge";
        EXPECT_TRUE(Msgs(WM_DEVICEPARAMS).empty()) << "the withdrawn exchange posted a result";
    }
}

// Withdrawn once it runs: the abort ends the exchange in the worker without
// a request to the gauge and without a result for the dialog.
TEST_F(TakeOver, ACommandWithdrawnOnceTakenIsAbortedWithoutARequest) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    description->Data.AntwortWaitTicksDefault = 30000;
    gauge->setSilent(true);
    device->NextAction = daGetDeviceParams;
    DeviceThreadExecute(*device, 0, env);
    ASSERT_EQ(device->AktAction.load(), daGetDeviceParams);
    Sent();
    AbortDeviceParamsAction(*device);
    EXPECT_EQ(device->NextAction.load(), daAbbruch);
    ASSERT_TRUE(RunIdle());
    EXPECT_TRUE(Sent().empty()) << "the abort sent a request";
    EXPECT_TRUE(Msgs(WM_DEVICEPARAMS).empty());
}

// The settings dialog gives up on an identity command the worker runs (the
// part or serial number write, the identity read): the abort ends it in the
// worker's next pass, without a request to the gauge (which would bring a
// value nobody asked for) and with the worker free again.
TEST_F(TakeOver, AnIdentityCommandAbortedWhileItRunsEndsWithoutARequest) {
    for (const tDeviceAction command : {daSetTeileNr, daSetSerNr, daGetId}) {
        SCOPED_TRACE(static_cast<int>(command));
        Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
        description->Data.GetIdString = "ID?\r";
        description->Data.AntwortWaitTicksDefault = 30000;
        ASSERT_EQ(device->CanId(), ciBoth);
        gauge->setSilent(true);
        device->NewIdTeileNr = 4711;
        device->NewIdSerienNr = 815;
        device->NextAction = command;
        DeviceThreadExecute(*device, 0, env);
        ASSERT_EQ(device->AktAction.load(), command) << "the command runs, unanswered";
        ASSERT_FALSE(Sent().empty()) << "the command went to the gauge";
        AbortIdentityAction(*device);
        EXPECT_EQ(device->NextAction.load(), daAbbruch);
        ASSERT_TRUE(RunIdle());
        EXPECT_TRUE(Sent().empty()) << "the abort sent something";
    }
}

// The dialog withdraws its exchange, or a second key press aborts a
// request, in the moment between the worker's take-over step and the end of
// the same pass, where the command's last answer or its time-out ends it:
// the abort is left in the mailbox of an idle worker. It has nothing to end
// and sends nothing; a request would bring a value nobody asked for.
TEST_F(TakeOver, AnAbortLeftAfterItsCommandEndedSendsNothing) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    poster.clear();
    Sent();
    // What that pass leaves: the command over, the abort written.
    device->NextAction = daAbbruch;
    ASSERT_EQ(device->AktAction.load(), daNone);
    ASSERT_TRUE(RunIdle());
    EXPECT_TRUE(Sent().empty()) << "the left abort sent a request";
    EXPECT_TRUE(Msgs(WM_NEWMW).empty()) << "a value was delivered";
}

}  // namespace
}  // namespace quorix::test
