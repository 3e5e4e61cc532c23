/*
 * Tests for QtMainLoop. Tasks posted from worker threads run on the GUI thread in each thread's
 * order. pumpUntil and pumpFor return at their time bounds. Timers repeat until they are stopped,
 * and a task that throws does not block the ones after it. Queued tasks are dropped along with
 * their loop. One test holds WaitGate::main()'s window events and checks that pumps still deliver
 * posted work while ExecModal opens no dialog. Each test builds its own QtMainLoop and checks
 * results only after pumping.
 */
#include "ui/runtime/QtMainLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ui/runtime/ModalWait.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

TEST(QtMainLoopTest, TasksPostedFromThreadsRunOnTheGuiThreadInOrder) {
    QtMainLoop loop;
    std::vector<int> ran;
    bool allOnGui = true;
    constexpr int kThreads = 3;
    constexpr int kEach = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                loop.post([&, v = t * kEach + i] {
                    allOnGui = allOnGui && QThread::currentThread() == QCoreApplication::instance()->thread();
                    ran.push_back(v);
                });
        });
    for (auto& w : workers) w.join();
    ASSERT_TRUE(loop.pumpUntil([&] { return ran.size() == kThreads * kEach; }, 20s));
    EXPECT_TRUE(allOnGui);
    std::vector<int> last(kThreads, -1);
    // Threads interleave freely, so order is checked only within each thread: every value must
    // exceed the previous one from the same thread.
    for (const int v : ran) {
        const int t = v / kEach;
        EXPECT_GT(v, last[static_cast<std::size_t>(t)]);
        last[static_cast<std::size_t>(t)] = v;
    }
}

TEST(QtMainLoopTest, PumpsEndAtTheirBound) {
    QtMainLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is never true, so this can only return false, after at least 100 ms; the 10 s
    // ceiling only catches a pump that never returns.
    EXPECT_FALSE(loop.pumpUntil([] { return false; }, 100ms));
    EXPECT_GE(elapsed.elapsed(), 100);
    EXPECT_LT(elapsed.elapsed(), 10000);

    elapsed.restart();
    loop.pumpFor(50ms);
    EXPECT_GE(elapsed.elapsed(), 50);
    EXPECT_LT(elapsed.elapsed(), 10000);

    // Already true: no waiting at all.
    EXPECT_TRUE(loop.pumpUntil([] { return true; }, 10s));
}

TEST(QtMainLoopTest, PumpUntilSeesAConditionSetByAPostedTask) {
    QtMainLoop loop;
    std::atomic<bool> done{false};
    // The condition becomes true only if pumpUntil runs posted tasks while it polls.
    std::thread worker([&] { loop.post([&] { done = true; }); });
    EXPECT_TRUE(loop.pumpUntil([&] { return done.load(); }, 20s));
    worker.join();
}

// The program's end holds the window events (the display may be gone):
// its waits still deliver what workers post, within their bounds, and no
// dialog opens.
TEST(QtMainLoopTest, WhileTheWindowEventsAreHeldWaitsDeliverPostedWorkAndOpenNoDialog) {
    QtMainLoop loop;
    // The destructor lifts the hold on the shared gate however the test body is left, so later
    // tests do not inherit held window events.
    struct Held {
        Held() { WaitGate::main().holdWindowEvents(); }
        ~Held() { WaitGate::main().holdWindowEvents(false); }
    } held;
    std::atomic<int> done{0};
    std::thread worker([&] {
        loop.post([&] { ++done; });
        loop.post([&] { ++done; });
    });
    EXPECT_TRUE(loop.pumpUntil([&] { return done.load() == 2; }, 20s));
    worker.join();
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(loop.pumpUntil([] { return false; }, 100ms));
    EXPECT_GE(elapsed.elapsed(), 100);
    // Work posted from the GUI thread itself is also delivered inside a short pump, taking done
    // from 2 to 3.
    loop.post([&] { ++done; });
    loop.pumpFor(20ms);
    EXPECT_EQ(done.load(), 3);

    QDialog dialog;
    bool shown = false;
    // If the dialog had opened, this timer would see it visible and accept it, giving Accepted;
    // the expected Rejected and false shown mean ExecModal returned without showing it.
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible();
        dialog.accept();
    });
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(shown);
}

TEST(QtMainLoopTest, TimersRepeatAndMayStopThemselves) {
    QtMainLoop loop;
    int ticks = 0;
    MainLoop::TimerId id = 0;
    // id is captured by reference and is set before the first tick, because ticks fire only during
    // a pump.
    id = loop.startTimer(5ms, [&] {
        if (++ticks == 3) loop.stopTimer(id);
    });
    EXPECT_TRUE(loop.pumpUntil([&] { return ticks >= 3; }, 20s));
    // At a 5 ms period, 60 ms would allow about a dozen more ticks if the stop inside the callback
    // had not taken effect.
    loop.pumpFor(60ms);
    EXPECT_EQ(ticks, 3);
    loop.stopTimer(id);  // a second stop is harmless
}

TEST(QtMainLoopTest, AFailingTaskDoesNotStopTheLoop) {
    QtMainLoop loop;
    bool after = false;
    // This task throws; the loop must contain the exception so the next task still runs.
    loop.post([] { throw std::runtime_error("task failed"); });
    loop.post([&] { after = true; });
    EXPECT_TRUE(loop.pumpUntil([&] { return after; }, 20s));
}

TEST(QtMainLoopTest, TasksStillQueuedWhenTheLoopGoesAreDropped) {
    bool ran = false;
    {
        QtMainLoop loop;
        loop.post([&] { ran = true; });
    }
    QtMainLoop other;
    other.pumpFor(20ms);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quorix
