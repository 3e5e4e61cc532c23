#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "engine/device/FairnessGate.h"
#include "engine/workers/DeviceTimerThread.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/Clock.h"
#include "foundation/HeadlessMainLoop.h"
#include "links/common/ThreadsSuspended.h"
#include "tests/engine/workers/WorkerTestSupport.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

using test::WaitUntil;

// ---- The fairness gate on its own, one call after another ----------------

class FairnessGateTest : public ::testing::Test {
  protected:
    tDevice& add(bool open, bool running) {
        tDevice& d = set.Add(itRS232, {}, context);
        d.IsOpen = open;
        d.ThreadRunning = running;
        return d;
    }

    test::FakeDeviceContext context;
    test::VectorDeviceSet set;
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
};

TEST_F(FairnessGateTest, NoDeviceGetsASecondPassBeforeEveryOpenOneHadItsFirst) {
    for (int i = 0; i < 3; ++i) add(true, true);
    EXPECT_TRUE(gate.Synchronize(0));
    EXPECT_FALSE(gate.Synchronize(0));
    EXPECT_TRUE(gate.Synchronize(2));
    EXPECT_FALSE(gate.Synchronize(0));
    EXPECT_FALSE(gate.Synchronize(2));
    EXPECT_TRUE(gate.Synchronize(1));
    // Cycle complete: the next refused call clears the marks.
    EXPECT_FALSE(gate.Synchronize(1));
    EXPECT_TRUE(gate.Synchronize(1));
    EXPECT_TRUE(gate.Synchronize(0));
    EXPECT_FALSE(sema.load());
}

TEST_F(FairnessGateTest, ASingleDeviceWorksOnEverySecondCall) {
    add(true, true);
    const std::array expected{true, false, true, false, true};
    for (const bool e : expected) EXPECT_EQ(gate.Synchronize(0), e);
}

TEST_F(FairnessGateTest, DevicesThatCannotTakeTheirPassDoNotHoldTheCycle) {
    struct Case {
        const char* what;
        bool open;
        bool running;
    };
    for (const Case c : {Case{"closed", false, true}, Case{"open without a worker", true, false},
                         Case{"closed without a worker", false, false}}) {
        SCOPED_TRACE(c.what);
        set.devices.clear();
        add(true, true);
        add(c.open, c.running);
        EXPECT_TRUE(gate.Synchronize(0));
        EXPECT_FALSE(gate.Synchronize(0));
        EXPECT_TRUE(gate.Synchronize(0));
    }
}

TEST_F(FairnessGateTest, AnIndexOutsideTheListIsRefused) {
    add(true, true);
    EXPECT_FALSE(gate.Synchronize(1));
    EXPECT_FALSE(gate.Synchronize(-1));
}

// ---- Workers on threads ---------------------------------------------------

class DeviceWorkersTest : public ::testing::Test {
  protected:
    void TearDown() override { ThreadsSuspended = false; }

    void addOpen(int n) {
        for (int i = 0; i < n; ++i) set.Add(itRS232, {}, context).IsOpen = true;
    }

    void makeWorkers(tDeviceWorkers::tPassHook pass, tDeviceWorkers::tAntSelected ant = {},
                     tDeviceWorkers::tInputFd inputFd = {}) {
        workers = std::make_unique<tDeviceWorkers>(set, gate, loop, std::move(pass), std::move(ant),
                                                   std::move(inputFd));
    }

    // Workers whose every pass counts in `calls` and says it was idle.
    void makeCountingWorkers() {
        makeWorkers([this](tDevice&, int) {
            calls.fetch_add(1);
            return true;
        });
    }

    test::FakeDeviceContext context;
    test::VectorDeviceSet set;  // outlives the workers
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
    HeadlessMainLoop loop;
    // What the pass hooks count lives in the fixture, ahead of the workers:
    // the workers are joined first, so no pass ever counts into a gone local.
    std::atomic<int> calls{0};
    std::atomic<int> passesOfFirst{0};
    std::unique_ptr<tDeviceWorkers> workers;
};

TEST_F(DeviceWorkersTest, EveryOpenDeviceHasOnePassPerCycle) {
    constexpr int kDevices = 4;
    addOpen(kDevices);
    std::mutex mutex;
    std::array<int, kDevices> passes{};
    std::array<int, kDevices> base{};
    bool measuring = false;
    int widest = 0;
    std::atomic<bool> stopping{false};
    makeWorkers([&](tDevice&, int i) {
        if (stopping) return true;
        std::lock_guard lock(mutex);
        ++passes[static_cast<std::size_t>(i)];
        if (!measuring) return false;
        int lo = passes[0] - base[0], hi = lo;
        for (std::size_t k = 0; k < passes.size(); ++k) {
            lo = std::min(lo, passes[k] - base[k]);
            hi = std::max(hi, passes[k] - base[k]);
        }
        widest = std::max(widest, hi - lo);
        return false;
    });
    workers->StartAllThreads();
    EXPECT_EQ(workers->ThreadsRunningCnt(), kDevices);
    // Workers started earlier cycle among themselves until the last one
    // runs; from then on all go in step.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        if (*std::min_element(passes.begin(), passes.end()) == 0) return false;
        base = passes;
        measuring = true;
        return true;
    }));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return passes[0] - base[0] >= 200;
    }));
    stopping = true;
    EXPECT_TRUE(workers->StopAllThreads());
    EXPECT_EQ(workers->ThreadsRunningCnt(), 0);
    EXPECT_FALSE(workers->ThreadsRunning());
    // Counted as a pass runs, a little after the gate let it in. Between two
    // devices the gate allows one cycle ahead, at the baseline as now (2),
    // and at either moment one of them may have a pass let in but not yet
    // counted (2 more). Anything wider is a second pass in a cycle.
    EXPECT_LE(widest, 4);
}

TEST_F(DeviceWorkersTest, AClosedDeviceOrOneWithoutWorkerDoesNotStallTheOthers) {
    addOpen(3);
    set.At(1).IsOpen = false;
    set.Add(itRS232, {}, context).IsOpen = true;  // open, its worker never started
    makeWorkers([&](tDevice&, int i) {
        if (i == 0) passesOfFirst.fetch_add(1);
        return false;
    });
    for (int i = 0; i < 3; ++i) workers->StartThread(i);
    EXPECT_TRUE(WaitUntil([&] { return passesOfFirst.load() >= 50; }));
}

TEST_F(DeviceWorkersTest, StartingTwiceStartsOneWorkerAndAnUnselectedAntDeviceNone) {
    addOpen(1);
    set.Add(itANT_, {}, context).IsOpen = true;
    makeWorkers({});
    workers->StartThread(0);
    workers->StartThread(0);
    workers->StartThread(1);
    EXPECT_EQ(workers->ThreadsRunningCnt(), 1);
    EXPECT_FALSE(set.At(1).ThreadRunning.load());
}

TEST_F(DeviceWorkersTest, ASelectedAntDeviceGetsItsWorker) {
    set.Add(itANT_, {}, context).IsOpen = true;
    makeWorkers({}, [](const tDevice&) { return true; });
    workers->StartThread(0);
    EXPECT_EQ(workers->ThreadsRunningCnt(), 1);
}

TEST_F(DeviceWorkersTest, StoppingADeviceWithoutWorkerReturnsAtOnce) {
    addOpen(2);
    makeWorkers({});
    workers->StartThread(0);
    const auto start = Steady::now();
    EXPECT_TRUE(workers->StopThread(1));
    EXPECT_LT(Steady::now() - start, 500ms);
    EXPECT_EQ(workers->ThreadsRunningCnt(), 1);
    EXPECT_TRUE(workers->StopThread(0));
    EXPECT_EQ(workers->ThreadsRunningCnt(), 0);
    EXPECT_FALSE(workers->ThreadsRunning());
}

TEST_F(DeviceWorkersTest, AStuckPassMakesTheStopGiveUpAfterItsBoundAndKeepsTheDevice) {
    addOpen(1);
    std::atomic<bool> inPass{false};
    std::atomic<bool> release{false};
    std::atomic<int> touched{0};
    makeWorkers([&](tDevice& d, int) {
        inPass = true;
        WaitUntil([&] { return release.load(); }, 20s);
        // The device is still there after the stop gave up.
        d.ActMesswertParam = touched.fetch_add(1);
        return true;
    });
    workers->StartThread(0);
    ASSERT_TRUE(WaitUntil([&] { return inPass.load(); }));
    const auto start = Steady::now();
    EXPECT_FALSE(workers->StopThread(0));
    const auto took = Steady::now() - start;
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 8s);
    EXPECT_EQ(workers->ThreadsRunningCnt(), 1);
    EXPECT_TRUE(workers->ThreadsRunning());
    // A restart must not put a second worker on the link while the first
    // is still in its pass.
    workers->StartThread(0);
    EXPECT_EQ(workers->ThreadsRunningCnt(), 1);
    release = true;
    workers.reset();  // joins the late worker before the device goes
    EXPECT_EQ(touched.load(), 1);
}

// A change that waits for a stuck worker's end is never made beside it: the
// look makes it once the worker has ended and starts the worker again; a
// join or a stop of every worker makes it without the start.
TEST_F(DeviceWorkersTest, AChangeWaitingForAStuckWorkerIsMadeOnceItHasEnded) {
    enum Road { Look, Join, StopAll };
    for (const Road road : {Look, Join, StopAll}) {
        SCOPED_TRACE(road);
        addOpen(1);
        std::atomic<bool> inPass{false};
        std::atomic<bool> release{false};
        std::atomic<int> passes{0};
        std::atomic<bool> changed{false};
        makeWorkers([&](tDevice&, int) {
            ++passes;
            inPass = true;
            WaitUntil([&] { return release.load(); }, 20s);
            inPass = false;
            return true;
        });
        workers->StartThread(0);
        ASSERT_TRUE(WaitUntil([&] { return inPass.load(); }));
        ASSERT_FALSE(workers->StopThread(0));
        tDevice& dev = set.At(0);
        workers->WhenEnded(dev, [&](tDevice& d) {
            EXPECT_FALSE(workers->HasWorker(d)) << "made beside the worker";
            EXPECT_FALSE(inPass.load()) << "made during the pass";
            changed = true;
        });
        EXPECT_TRUE(workers->ChangeWaiting(dev));
        loop.pumpFor(100ms);
        EXPECT_FALSE(changed.load()) << "made while the worker was stuck";
        release = true;
        switch (road) {
            case Look:
                EXPECT_TRUE(loop.pumpUntil([&] { return changed.load(); }, 5s));
                EXPECT_TRUE(dev.ThreadRunning.load()) << "the worker was not started again";
                EXPECT_TRUE(WaitUntil([&] { return passes.load() > 1; }));
                break;
            case Join:
                workers->JoinAll();
                EXPECT_TRUE(changed.load());
                EXPECT_FALSE(workers->HasWorker(dev));
                break;
            case StopAll:
                EXPECT_TRUE(workers->StopAllThreads());
                EXPECT_TRUE(changed.load());
                EXPECT_FALSE(workers->HasWorker(dev));
                break;
        }
        EXPECT_FALSE(workers->ChangeWaiting(dev));
        workers.reset();
        set.devices.clear();
    }
}

// A loop clock that moves only when the test moves it, and can let the test
// act at the next read: inside a stop's wait, before the loop's timers run.
// Read by the main thread only.
class SteppedClock final : public Clock {
  public:
    std::uint64_t nowMs() const override {
        if (beforeNextRead) std::exchange(beforeNextRead, nullptr)();
        return ms;
    }
    LocalTime localNow() const override { return {2026, 1, 1, 12, 0, 0, 0}; }

    mutable std::uint64_t ms = 1'000'000;
    mutable std::function<void()> beforeNextRead;
};

// A change waiting for a stuck worker's end belongs to that device. A stop
// of another device (a radio switched off, a link that disconnects, a change
// held on another gauge) leaves it to its look, which starts the worker
// again: made by that stop, the gauge would stop measuring. And the look
// that fires inside the device's own stop does not start the worker that
// stop is ending. A start of the device before the look makes it first.
TEST_F(DeviceWorkersTest, AWaitingChangeIsMadeByItsOwnDevicesStopOrItsLookOnly) {
    enum Road { OtherStop, OtherStopThenStart, OwnStop };
    for (const Road road : {OtherStop, OtherStopThenStart, OwnStop}) {
        SCOPED_TRACE(road == OtherStop            ? "stop of another device"
                     : road == OtherStopThenStart ? "stop of another device, then a start"
                                                  : "own stop, the look inside its wait");
        addOpen(2);
        SteppedClock clock;
        HeadlessMainLoop stepped(clock);
        std::atomic<bool> inPass{false};
        std::atomic<bool> release{false};
        std::atomic<int> passes{0};
        std::atomic<bool> changed{false};
        {
            tDeviceWorkers w(set, gate, stepped, [&](tDevice&, int devIdx) {
                if (devIdx != 0) return true;
                ++passes;
                inPass = true;
                WaitUntil([&] { return release.load(); }, 20s);
                inPass = false;
                return true;
            });
            tDevice& dev = set.At(0);
            w.StartThread(0);
            w.StartThread(1);
            ASSERT_TRUE(WaitUntil([&] { return inPass.load(); }));
            ASSERT_FALSE(w.StopThread(0));
            const tDeviceTimerThread* stuck = dev.Thread_;
            ASSERT_NE(stuck, nullptr);
            w.WhenEnded(dev, [&](tDevice& d) {
                EXPECT_FALSE(w.HasWorker(d)) << "made beside the worker";
                changed = true;
            });
            const auto endStuck = [&] {
                release = true;
                EXPECT_TRUE(WaitUntil([&] { return stuck->Ended(); }));
            };
            switch (road) {
                case OtherStop:
                    endStuck();
                    EXPECT_TRUE(w.StopThread(1));
                    EXPECT_FALSE(changed.load() && !dev.ThreadRunning.load())
                        << "another device's stop made the change and left the gauge without its worker";
                    clock.ms += tDeviceWorkers::kEndedLook.count();
                    stepped.runPending();
                    EXPECT_TRUE(changed.load());
                    EXPECT_TRUE(dev.ThreadRunning.load()) << "the worker was not started again";
                    EXPECT_TRUE(WaitUntil([&] { return passes.load() > 1; }));
                    break;
                case OtherStopThenStart:
                    endStuck();
                    EXPECT_TRUE(w.StopThread(1));
                    w.StartThread(0);
                    EXPECT_TRUE(changed.load()) << "the new worker runs with the change still waiting";
                    EXPECT_TRUE(dev.ThreadRunning.load());
                    EXPECT_TRUE(WaitUntil([&] { return passes.load() > 1; }));
                    break;
                case OwnStop:
                    // The stuck worker ends within the stop's wait and the
                    // look is due before the wait looks at it.
                    clock.beforeNextRead = [&] {
                        endStuck();
                        clock.ms += tDeviceWorkers::kEndedLook.count();
                    };
                    EXPECT_TRUE(w.StopThread(0)) << "the look started the worker again inside its stop";
                    EXPECT_TRUE(changed.load());
                    EXPECT_FALSE(dev.ThreadRunning.load());
                    EXPECT_FALSE(w.HasWorker(dev));
                    break;
            }
            EXPECT_FALSE(w.ChangeWaiting(dev));
        }
        set.devices.clear();
    }
}

TEST_F(DeviceWorkersTest, ExceptionsOfAPassAreDroppedAndTheWorkerGoesOn) {
    addOpen(1);
    makeWorkers([&](tDevice&, int) -> bool {
        if (calls.fetch_add(1) % 2 == 0) throw std::runtime_error("garbled answer");
        throw 42;
    });
    workers->StartThread(0);
    ASSERT_TRUE(WaitUntil([&] { return calls.load() >= 10; }));
    EXPECT_GE(set.At(0).Thread_->DroppedExceptions(), 9u);
    EXPECT_TRUE(workers->StopThread(0));
}

TEST_F(DeviceWorkersTest, WhileSuspendedNoWorkIsDoneAndAStopStillReturnsPromptly) {
    addOpen(1);
    makeCountingWorkers();
    ThreadsSuspended = true;
    workers->StartThread(0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls.load(), 0);
    ThreadsSuspended = false;
    // The worker wakes within its second.
    EXPECT_TRUE(WaitUntil([&] { return calls.load() > 0; }, 5s));
    ThreadsSuspended = true;
    std::this_thread::sleep_for(50ms);
    const auto start = Steady::now();
    EXPECT_TRUE(workers->StopThread(0));
    EXPECT_LT(Steady::now() - start, 1500ms);
}

TEST_F(DeviceWorkersTest, AClosingDeviceDoesNoWork) {
    addOpen(1);
    set.At(0).Closing = true;
    makeCountingWorkers();
    workers->StartThread(0);
    ASSERT_TRUE(WaitUntil([&] { return set.At(0).Thread_->Passes() >= 20; }));
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(DeviceWorkersTest, WhileSuspendedAWorkerTurnsAboutOnceASecond) {
    addOpen(1);
    makeCountingWorkers();
    ThreadsSuspended = true;
    workers->StartThread(0);
    const tDeviceTimerThread& thread = *set.At(0).Thread_;
    std::this_thread::sleep_for(2500ms);
    // Turns at about 0, 1 and 2 s; a loaded machine may lose one.
    EXPECT_GE(thread.Turns(), 2u);
    EXPECT_LE(thread.Turns(), 4u);
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(DeviceWorkersTest, AnIdlePassWaitsInsteadOfSpinning) {
    addOpen(1);
    makeCountingWorkers();
    workers->StartThread(0);
    std::this_thread::sleep_for(500ms);
    // One pass per idle bound at most (a spinning worker makes thousands).
    const int bound = static_cast<int>(500ms / tDeviceWorkers::kIdleBound);
    EXPECT_LE(calls.load(), bound + 5);
    EXPECT_GE(calls.load(), 5);
}

TEST_F(DeviceWorkersTest, InputOnTheLinkEndsTheIdleWait) {
    addOpen(1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::atomic<int> seen{0};
    makeWorkers(
        [&](tDevice&, int) {
            char c = 0;
            if (::read(fds[0], &c, 1) == 1) seen.fetch_add(1);
            calls.fetch_add(1);
            return true;
        },
        {}, [&](const tDevice&) { return fds[0]; });
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    workers->StartThread(0);
    ASSERT_TRUE(WaitUntil([&] { return calls.load() > 0; }));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_TRUE(WaitUntil([&] { return seen.load() == 20; }));
    workers.reset();
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(DeviceWorkersTest, WakeEndsTheIdleWaitOfThatDevice) {
    addOpen(1);
    makeCountingWorkers();
    workers->StartThread(0);
    ASSERT_TRUE(WaitUntil([&] { return calls.load() > 0; }));
    // Many wakes in a short time give many passes, more than the idle
    // bound alone would.
    const int before = calls.load();
    const auto start = Steady::now();
    while (Steady::now() - start < 200ms) {
        workers->Wake(0);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GT(calls.load() - before, static_cast<int>(200ms / tDeviceWorkers::kIdleBound) + 5);
    workers->Wake(5);  // no such device: nothing happens
}

// Workers whose device 0 sleeps long after each pass (what an idle serial
// gauge's pass asks for) and whose other devices always have work.
class SleepingWorkersTest : public DeviceWorkersTest {
  protected:
    static constexpr auto kLongSleep = 2000ms;

    void makeSleepers(int fd = -1) {
        makeWorkers([this, fd](tDevice&, int idx) -> tPassWait {
            if (idx != 0) {
                calls.fetch_add(1);
                return false;
            }
            passesOfFirst.fetch_add(1);
            return tPassWait(kLongSleep, fd);
        });
    }
    // Until device 0's worker has just gone to sleep.
    void waitAsleep() {
        const int seen = passesOfFirst.load();
        ASSERT_TRUE(
            WaitUntil([&] { return passesOfFirst.load() > seen && set.At(0).WorkerAsleep.load(); }, 5s));
    }
};

TEST_F(SleepingWorkersTest, ASleepingDeviceDoesNotHoldTheOthersCycle) {
    addOpen(2);
    makeSleepers();
    workers->StartAllThreads();
    waitAsleep();
    // Without leaving the cycle the busy device would get one pass per sleep.
    EXPECT_TRUE(WaitUntil([&] { return calls.load() >= 50; }, 1s)) << calls.load();
    EXPECT_LE(passesOfFirst.load(), 2);
}

TEST_F(SleepingWorkersTest, AHoldWakesSleepingWorkersOutOfTheirPass) {
    addOpen(1);
    makeSleepers();
    workers->StartThread(0);
    waitAsleep();
    const auto start = Steady::now();
    EXPECT_TRUE(workers->HoldPasses());
    EXPECT_LT(Steady::now() - start, 1000ms) << "the hold did not wait out the sleep";
    EXPECT_FALSE(workers->InPass(set.At(0)));
    workers->ReleasePasses();
}

TEST_F(SleepingWorkersTest, ALineThatHungUpIsLookedAtWithTheShortBoundNotSpunOn) {
    addOpen(1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);  // the reader now polls "hung up" at once, every time
    makeSleepers(fds[0]);
    workers->StartThread(0);
    ASSERT_TRUE(WaitUntil([&] { return passesOfFirst.load() > 0; }));
    const int before = passesOfFirst.load();
    std::this_thread::sleep_for(500ms);
    const int passes = passesOfFirst.load() - before;
    EXPECT_LE(passes, static_cast<int>(500ms / tDeviceTimerThread::kBrokenLineBound) + 5);
    EXPECT_GE(passes, 5) << "the line is still looked at";
    workers.reset();
    ::close(fds[0]);
}

TEST_F(SleepingWorkersTest, TheDevicesWakeUpEndsTheSleepFromAnyThread) {
    addOpen(1);
    makeSleepers();
    workers->StartThread(0);
    waitAsleep();
    const auto start = Steady::now();
    const int seen = passesOfFirst.load();
    std::thread([&] { set.At(0).WorkerWake.Notify(); }).join();
    ASSERT_TRUE(WaitUntil([&] { return passesOfFirst.load() > seen; }, 3s));
    EXPECT_LT(Steady::now() - start, 1000ms);
}

TEST(DeviceTimerThread, PausesItsDelayBetweenCallsAndEndsOnTerminate) {
    std::atomic<int> calls{0};
    const auto start = Steady::now();
    {
        tDeviceTimerThread thread([&](tDeviceTimerThread&) { calls.fetch_add(1); }, 100ms);
        WaitUntil([&] { return calls.load() >= 3; });
        thread.Terminate();
        thread.Join();
        EXPECT_TRUE(thread.Ended());
    }
    EXPECT_GE(Steady::now() - start, 200ms);
    EXPECT_GE(calls.load(), 3);
}

}  // namespace
}  // namespace quorix
