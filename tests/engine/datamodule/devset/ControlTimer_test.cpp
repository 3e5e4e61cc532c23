#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/cycle/ControlTimer.h"
#include "engine/datamodule/TD.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/FairnessGate.h"
#include "engine/dispatch/ValueDispatch.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/serial/ComPortMap.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/engine/workers/WorkerTestSupport.h"

namespace quorix {
namespace {

// Gauges that request continuously on a timer, stepped by hand against a
// fake clock: each 10 ms every gauge does what its worker would (start the
// next request when released, deliver when its answer time has passed),
// then the control timer ticks through the main loop.
class LockStepTest : public ::testing::Test {
  protected:
    struct Gauge {
        tDevice* device;
        std::uint64_t answerMs;
        bool delivers = true;  // false: the answer is an error, no value
        bool requesting = false;
        std::uint64_t dueMs = 0;
        std::vector<std::uint64_t> starts;
    };

    Gauge& add(std::uint64_t answerMs, tMwZielAppl target = zaExcel, bool workerRuns = true) {
        tDevice& d = set.Add(itRS232, {}, context);
        d.Binding(dfAnforder).Fkt = affTimerOrButton;
        d.TimerAnforderActive = true;
        d.AnforderTicksTimer = 0;
        d.MwZielAppl = target;
        d.MesswertReady = false;
        d.ThreadRunning = workerRuns;
        gauges.push_back(Gauge{&d, answerMs, true, false, 0, {}});
        return gauges.back();
    }

    // What the work cycle does for a continuous timer request; the worker
    // of a text-file gauge does not wait for the release.
    void workerStep(Gauge& g) {
        const std::uint64_t now = clock.nowMs();
        gate.Locked([&] {
            tDevice& d = *g.device;
            if (!d.ThreadRunning.load()) return;
            if (g.requesting) {
                if (now < g.dueMs) return;
                g.requesting = false;
                if (g.delivers) d.MesswertReady = true;
                return;
            }
            const bool lockStep = tControlTimer::TakesPart(d);
            if (lockStep && d.TimerTicksNullState != 0) return;
            d.TimerTicksNullState = 1;
            g.requesting = true;
            g.dueMs = now + g.answerMs;
            g.starts.push_back(now);
        });
    }

    void run(std::uint64_t ms) {
        for (std::uint64_t t = 0; t < ms; t += 10) {
            for (auto& g : gauges) workerStep(g);
            clock.advance(10);
            loop.runPending();
        }
    }

    static std::vector<std::uint64_t> intervals(const Gauge& g) {
        std::vector<std::uint64_t> out;
        for (std::size_t i = 1; i < g.starts.size(); ++i) out.push_back(g.starts[i] - g.starts[i - 1]);
        return out;
    }

    FakeClock clock;
    test::FakeDeviceContext context;
    test::VectorDeviceSet set;
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
    HeadlessMainLoop loop{clock};
    std::vector<Gauge> gauges;  // reserved below, so pointers stay
    tControlTimer timer{set, gate, loop, clock};

    void SetUp() override {
        gauges.reserve(8);
        timer.Start();
    }
};

TEST_F(LockStepTest, TwoGaugesRequestTogetherAtThePaceOfTheSlowerOne) {
    Gauge& fast = add(100);
    Gauge& slow = add(900);
    Gauge& text = add(50, zaText);  // runs at its own speed
    run(10'000);
    ASSERT_GE(fast.starts.size(), 8u);
    EXPECT_EQ(fast.starts.size(), slow.starts.size());
    for (std::size_t i = 0; i < fast.starts.size() && i < slow.starts.size(); ++i)
        EXPECT_EQ(fast.starts[i], slow.starts[i]) << i;
    for (const auto step : intervals(fast)) {
        EXPECT_GE(step, 900u);
        EXPECT_LE(step, 930u);
    }
    for (const auto step : intervals(text)) EXPECT_LE(step, 70u);
    EXPECT_EQ(timer.TimedOutReleases(), 0u);
}

TEST_F(LockStepTest, ARequestEndingWithoutValueDoesNotStallTheStep) {
    Gauge& good = add(100);
    Gauge& failing = add(300);
    failing.delivers = false;
    run(15'000);
    // Released by the time-out every time, not never.
    ASSERT_GE(good.starts.size(), 4u);
    EXPECT_GE(timer.TimedOutReleases(), 3u);
    for (const auto step : intervals(good)) {
        EXPECT_GE(step, std::uint64_t{tControlTimer::kMinTimeout.count()});
        EXPECT_LE(step, std::uint64_t{tControlTimer::kMinTimeout.count()} + 100);
    }
    // Once the gauge delivers again the step goes at the gauges' pace.
    failing.delivers = true;
    const std::size_t before = good.starts.size();
    run(5'000);
    EXPECT_GE(good.starts.size() - before, 10u);
}

TEST_F(LockStepTest, OnlyGaugesWhoseWorkerRunsCount) {
    Gauge& running = add(100);
    add(900, zaExcel, /*workerRuns=*/false);
    run(3'000);
    ASSERT_GE(running.starts.size(), 20u);
    for (const auto step : intervals(running)) EXPECT_LE(step, 130u);
    EXPECT_EQ(timer.TimedOutReleases(), 0u);
}

TEST_F(LockStepTest, GaugesOutsideTheStepAreNotWaitedFor) {
    struct Case {
        const char* what;
        void (*change)(tDevice&);
    };
    const Case cases[] = {
        {"key request", [](tDevice& d) { d.Binding(dfAnforder).Fkt = affKeyb; }},
        {"timer with a period", [](tDevice& d) { d.AnforderTicksTimer = 5000; }},
        {"timer off", [](tDevice& d) { d.TimerAnforderActive = false; }},
        {"no target", [](tDevice& d) { d.MwZielAppl = zaNone; }},
        {"text file target", [](tDevice& d) { d.MwZielAppl = zaText; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tDevice d(itRS232, {}, 0, 0, context);
        d.Binding(dfAnforder).Fkt = affTimerOrButton;
        d.TimerAnforderActive = true;
        d.MwZielAppl = zaExcel;
        d.ThreadRunning = true;
        ASSERT_TRUE(tControlTimer::TakesPart(d));
        c.change(d);
        EXPECT_FALSE(tControlTimer::TakesPart(d));
    }
}

TEST_F(LockStepTest, StoppedTimerReleasesNothing) {
    Gauge& g = add(100);
    timer.Stop();
    EXPECT_FALSE(timer.Enabled());
    run(1'000);
    EXPECT_EQ(g.starts.size(), 1u);
    EXPECT_EQ(timer.Releases(), 0u);
}

TEST_F(LockStepTest, TheTimerRunsOnlyWhileGaugesTakePart) {
    // No gauge: the first tick releases once more and stops the timer.
    EXPECT_TRUE(timer.Running());
    run(20);
    EXPECT_FALSE(timer.Running());
    EXPECT_TRUE(timer.Enabled());
    const std::uint64_t releases = timer.Releases();
    run(100);
    EXPECT_EQ(timer.Releases(), releases) << "no tick while stopped";

    // A worker starting a step asks for it; it runs from the next turn of
    // the main loop and releases the gauge, waking its worker.
    Gauge& g = add(30);
    gate.Locked([&] { timer.Demand(); });
    EXPECT_FALSE(timer.Running());
    loop.runPending();
    ASSERT_TRUE(timer.Running());
    g.device->WorkerWake.Consume();
    run(100);
    EXPECT_GT(timer.Releases(), releases);
    EXPECT_TRUE(g.device->WorkerWake.Consume()) << "the release wakes the worker";

    // The gauge leaves the step: the timer stops again.
    g.device->TimerAnforderActive = false;
    run(20);
    EXPECT_FALSE(timer.Running());
    // A demand while the lock-step is off starts nothing.
    timer.Stop();
    gate.Locked([&] { timer.Demand(); });
    loop.runPending();
    EXPECT_FALSE(timer.Running());
}

// The lock-step run for real once: the data module's control timer on its
// main loop, a worker per gauge requesting over its serial line, and the
// main thread delivering every value as the main window does. The steps
// above check the timer's rules against workers imitated by hand; this one
// checks that the real pieces fit together.
class LockStepEndToEnd : public test::DataModuleTest {
  protected:
    void SetUp() override {
        for (const int com : {1, 2}) savedPorts[com - 1] = ComPortMap::global().pathOf(com);
    }
    void TearDown() override {
        for (const int com : {1, 2}) {
            if (const auto& path = savedPorts[com - 1])
                ComPortMap::global().set(com, *path);
            else
                ComPortMap::global().erase(com);
        }
    }

    std::array<std::optional<std::string>, 2> savedPorts;
};

TEST_F(LockStepEndToEnd, TheRealTimerWorkersAndDeliveryRequestTogetherAtTheSlowerGaugesPace) {
    using namespace std::chrono_literals;
    GaugeSimulator sim;
    const std::size_t fast = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
    const std::size_t slow = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
    sim.setAnswerDelayMs(fast, 10);
    sim.setAnswerDelayMs(slow, 250);
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 1, sim.slavePath(fast)));
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 2, sim.slavePath(slow)));

    const std::string templateFile = dataDir() + "Default.xlt";
    std::ofstream(templateFile) << "x";
    FakeSpreadsheet spreadsheet;
    spreadsheet.addFile(templateFile, {FakeSheetContent{"Tabelle1", {}}});
    RecordingPoster poster;
    HeadlessMainLoop loop;
    tDataModuleEnv e = env();
    e.clock = &systemClock();
    e.loop = &loop;
    e.poster = &poster;
    e.spreadsheet = &spreadsheet;
    e.openableCom12 = [] { return std::vector<int>{1, 2}; };
    TD d(e);
    d.GetDevices(true, false, false, false, false, false, false);
    ASSERT_EQ(d.LstDevices.Count(), 2);
    d.XlsGlobSlct = false;
    const int descr = test::DescrIndex(itRS232, "Opto Duplex");
    for (int i = 0; i < 2; ++i) {
        tDevice& g = d.LstDevices.At(i);
        g.SetDefaults(d);
        g.SetDescription(d.Catalogue(), descr);
        g.NewCreated = false;
        g.MwZielAppl = zaExcel;
        g.Binding(dfAnforder).Fkt = affTimerOrButton;
        g.AnforderTicksTimer = 0;
    }
    d.StartAllDevices(true, false);
    ASSERT_EQ(d.Workers().ThreadsRunningCnt(), 2);
    for (int i = 0; i < 2; ++i) StartTimer(d.LstDevices.At(i), systemClock().nowMs());

    // The main thread: the loop's timers, then every queued value delivered.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (sim.requestCount(slow) < 8 && std::chrono::steady_clock::now() < deadline) {
        loop.pumpFor(10ms);
        for (int i = 0; i < 2; ++i) {
            while (!d.LstDevices.At(i).LstAntworten.Empty()) {
                d.ScanNewMwStr(i);
                d.ClearLastMw(i);
                EXPECT_EQ(d.SendNewMw(i), kMwDelivered) << d.LstDevices.At(i).GetErrorTxt();
            }
        }
    }
    const std::size_t fastRequests = sim.requestCount(fast);
    const std::size_t slowRequests = sim.requestCount(slow);
    d.ClearDevices();

    ASSERT_GE(slowRequests, 8u);
    // The fast gauge waited for the slow one at every step.
    EXPECT_LE(fastRequests, slowRequests + 1);
    EXPECT_GE(fastRequests + 1, slowRequests);
    // Every step was released by delivered values, none by the time-out.
    EXPECT_GE(d.TimerCtrlTimer().Releases(), 7u);
    EXPECT_EQ(d.TimerCtrlTimer().TimedOutReleases(), 0u);
}

}  // namespace
}  // namespace quorix
