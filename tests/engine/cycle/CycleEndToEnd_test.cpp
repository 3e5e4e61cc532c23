/*
 * Runs one device end to end through a real worker thread on the real clock, with a gauge
 * simulator standing in for the instrument behind COM1. SetUp binds the request sender and maps
 * port 1 to the simulator's slave path. OptoDuplex then builds and opens the RS-232 device, and
 * RunUntil starts the worker threads, waits for a test's condition and stops them again. Each test
 * sets an action or request state on the device and checks three things: the queued answers, how
 * many requests the simulator saw, and which window messages were posted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/DeviceWorkers.h"
#include "engine/device/FairnessGate.h"
#include "engine/devicelinks/RS232Device.h"
#include "engine/cycle/RequestSender.h"
#include "engine/cycle/WorkCycle.h"
#include "foundation/Clock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/engine/workers/WorkerTestSupport.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

using test::WaitUntil;

// A gauge of the simulator at COM1, its device run by a real worker on the
// real clock.
class CycleEndToEndTest : public ::testing::Test, protected test::WorkerTestEnv {
  protected:
    // The request sender is bound into env before any worker pass can run. The default gauge is
    // then made the target of port 1.
    void SetUp() override {
        BindRequestSender(env);
        gauge = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
        map.set(1, sim.slavePath(gauge));
    }

    // Builds an RS-232 device on port 1 from the catalogue's description. When change is given,
    // the description is copied into descr and edited there, so the catalogue entry stays as it
    // is. descr must then outlive the device. DeviceOpen is expected to succeed.
    tDevice& OptoDuplex(const std::function<void(rDeviceDescr&)>& change = {}) {
        // Assigning a new port destroys the previous one, so a caller building a second device
        // must close and drop the first device before calling again.
        port = std::make_unique<tRS232_Device>(
            0, 1, std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map));
        tDevice& d = set.Add(itRS232, LinkRefOf(port.get()), context);
        d.RS232Device = port.get();
        d.SetDescription(test::Catalogue(), test::DescrIndex(itRS232, "Opto Duplex"));
        if (change) {
            descr = std::make_unique<tDeviceDescr>(*d.DeviceDescr);
            change(descr->Data);
            d.DeviceDescr = descr.get();
        }
        d.NewCreated = false;
        EXPECT_TRUE(DeviceOpen(d, 1, false, link));
        return d;
    }

    // Runs the device's worker until `done` or the bound.
    template <typename F>
    bool RunUntil(F done, std::chrono::milliseconds bound = 10s) {
        // The workers are local, so their threads exist only for this one wait. Each pass runs
        // DeviceWorkerPass with the fixture's env.
        tDeviceWorkers workers(set, gate, loop,
                               [this](tDevice& d, int idx) { return DeviceWorkerPass(d, idx, env); });
        workers.StartAllThreads();
        const bool ok = WaitUntil(done, bound);
        // The threads are stopped even when the wait timed out, so a failed wait leaves nothing
        // running into the checks or the next test.
        EXPECT_TRUE(workers.StopAllThreads());
        return ok;
    }

    GaugeSimulator sim;
    // Simulator index of the gauge added in SetUp.
    std::size_t gauge = 0;
    ComPortMap map;
    std::unique_ptr<tRS232_Device> port;
    std::unique_ptr<tDeviceDescr> descr;
};

// A silent gauge gets its first request and then its repeats. Only after those does the worker
// queue "no data".
TEST_F(CycleEndToEndTest, ASilentGaugeGivesNoDataAfterItsRepeats) {
    sim.setSilent(gauge, true);
    tDevice& d = OptoDuplex();
    const auto start = std::chrono::steady_clock::now();
    d.NextAction = daAnforder1;
    ASSERT_TRUE(RunUntil([&] { return !d.LstAntworten.Empty(); }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(d.LstAntworten.Oldest()->Text, "no data");
    // Three requests means the first request plus its repeats; a fourth would mean the cycle kept
    // asking.
    EXPECT_EQ(sim.requestCount(gauge), 3u);
    // The lower bound shows the repeats each waited on the real clock instead of firing back to
    // back.
    EXPECT_GE(elapsed, 1500ms);
    EXPECT_TRUE(poster.waitForMsg(WM_NEWMW, 1s));
    EXPECT_EQ(poster.messagesOf(WM_NEWMW)[0].generation, 3u);
    // The action is back to none once the request has ended.
    EXPECT_EQ(d.AktAction.load(), daNone);
}

// The control timer releases continuous requests only once every gauge has
// its value; a request that ends without one must release it as well.
TEST_F(CycleEndToEndTest, ContinuousRequestsGoOnWhenARequestEndsWithoutAValue) {
    struct Case {
        const char* name;
        bool silent;
        std::string value;
    };
    // One case fails at the reset answer because the gauge stays silent; the other gets an error
    // answer instead of a value.
    for (const Case& c : {Case{"the expected reset answer does not come", true, "12.5"},
                          Case{"the gauge answers with an error", false, "ERR3"}}) {
        SCOPED_TRACE(c.name);
        // Each case adds a fresh gauge and remaps port 1 to it, so the case does not share
        // simulator state with the one before.
        const std::size_t g = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
        map.set(1, sim.slavePath(g));
        sim.setSilent(g, c.silent);
        sim.setValue(g, c.value);
        // The short 50-tick answer and reset waits keep the silent case fast. The reset settings
        // make the device expect a reset answer containing the reset part.
        tDevice& d = OptoDuplex([](rDeviceDescr& r) {
            r.AntwortWaitTicksDefault = 50;
            r.DoReset = true;
            r.ResetString = "RST\r";
            r.ResetAntwortTeil = "RST";
            r.ResetWaitTicks = 50;
        });
        // Timer-driven requests with a zero interval, due at once and active, so the worker keeps
        // asking for as long as it is released.
        d.Binding(dfAnforder).Fkt = affTimerOrButton;
        d.AnforderTicksTimer = 0;
        d.MwZielAppl = zaExcel;
        d.NextAnforderTick = systemClock().nowMs();
        d.TimerAnforderActive = true;

        std::atomic<bool> stop{false};
        // Polls every 10 ms under the gate lock, consumes MesswertReady and zeroes
        // TimerTicksNullState, as the control timer does.
        std::thread control([&] {
            while (!stop.load()) {
                gate.Locked([&] {
                    if (d.MesswertReady.load()) {
                        d.TimerTicksNullState = 0;
                        d.MesswertReady = false;
                        // As the control timer's release does.
                        d.WorkerWake.Notify();
                    }
                });
                std::this_thread::sleep_for(10ms);
            }
        });
        // Three or more requests show the cycle went on after a request that ended without a
        // value.
        const bool going = RunUntil([&] { return sim.requestCount(g) >= 3; });
        // Stop is set only after RunUntil has stopped the workers, and the thread is joined before
        // d is closed.
        stop = true;
        control.join();
        EXPECT_TRUE(going) << "requests: " << sim.requestCount(g);
        // Closing and clearing the set lets the next case build its device on an empty set with a
        // new port.
        DeviceClose(d, false, link);
        set.devices.clear();
    }
}

TEST_F(CycleEndToEndTest, ARequestKeyQueuesTheValue) {
    tDevice& d = OptoDuplex();
    d.NextAction = daAnforder1;
    ASSERT_TRUE(RunUntil([&] { return !d.LstAntworten.Empty(); }));
    // The simulator's value must appear in the queued answer, after exactly one request.
    EXPECT_NE(d.LstAntworten.Oldest()->Text.find("12.5"), std::string::npos);
    EXPECT_EQ(sim.requestCount(gauge), 1u);
}

TEST_F(CycleEndToEndTest, AnErrorAnswerIsReported) {
    sim.setValue(gauge, "ERR3");
    tDevice& d = OptoDuplex();
    d.NextAction = daAnforder1;
    // Accepts either path for the error: a posted error message containing it, or a queued answer
    // containing it.
    auto reported = [&] {
        for (const auto& m : poster.messagesOf(WM_ERRORMSG))
            if (m.payload.find("ERR3") != std::string::npos) return true;
        const auto oldest = d.LstAntworten.Oldest();
        return oldest && oldest->Text.find("ERR3") != std::string::npos;
    };
    ASSERT_TRUE(RunUntil(reported));
    EXPECT_EQ(sim.requestCount(gauge), 1u) << "an error answer is not asked for again";
}

TEST_F(CycleEndToEndTest, TheIdentityIsRead) {
    tDevice& d = OptoDuplex([](rDeviceDescr& r) { r.DeviceId = 5; });  // a gauge with a serial number
    d.NextAction = daGetId;
    // The worker owns the identity fields while it runs: wait for its message.
    ASSERT_TRUE(RunUntil([&] { return !poster.messagesOf(WM_REFRESHID).empty(); }));
    // The first identity refresh message must carry wParam 0.
    EXPECT_EQ(poster.messagesOf(WM_REFRESHID)[0].wParam, 0);
    EXPECT_TRUE(d.IdReaded);
    // The serial number the simulator reports for this gauge profile.
    EXPECT_EQ(d.IdSerienNr, 12345678u);
}

}  // namespace
}  // namespace quorix
