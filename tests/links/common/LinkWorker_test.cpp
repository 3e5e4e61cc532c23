#include "links/common/LinkWorker.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/HeadlessMainLoop.h"
#include "links/common/ThreadsSuspended.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

using test::WaitUntil;

TEST(LinkWorker, CallsTheWorkMethodRepeatedlyUntilClosed) {
    std::atomic<int> calls{0};
    tTimerThread worker("test", WorkerPriority::Normal);
    worker.Start([&] { ++calls; });
    EXPECT_TRUE(worker.ThreadRunning());
    ASSERT_TRUE(WaitUntil([&] { return calls.load() >= 20; }));
    HeadlessMainLoop loop;
    EXPECT_TRUE(worker.Close(2000ms, &loop));
    EXPECT_FALSE(worker.ThreadRunning());
    const int after = calls.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls.load(), after);
}

TEST(LinkWorker, SuspendedWorkersSkipTheirWorkAndResume) {
    std::atomic<int> calls{0};
    tTimerThread worker("test", WorkerPriority::Normal);
    ThreadsSuspended = true;
    worker.Start([&] { ++calls; });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.load(), 0);
    ThreadsSuspended = false;
    // The suspended pause lasts up to a second; the worker then runs again.
    EXPECT_TRUE(WaitUntil([&] { return calls.load() > 5; }));
    EXPECT_TRUE(worker.Close());
}

TEST(LinkWorker, AnEscapedErrorEndsTheWorker) {
    tTimerThread worker("test", WorkerPriority::Normal);
    worker.Start([] { throw std::runtime_error("port vanished"); });
    EXPECT_TRUE(WaitUntil([&] { return !worker.ThreadRunning(); }));
    EXPECT_TRUE(worker.Close());
}

TEST(LinkWorker, TimeCriticalFallsBackQuietlyWithoutTheRight) {
    std::atomic<int> calls{0};
    tTimerThread worker("test", WorkerPriority::TimeCritical);
    worker.Start([&] { ++calls; });
    EXPECT_TRUE(WaitUntil([&] { return calls.load() > 3; }));
    EXPECT_TRUE(worker.Close());
}

TEST(LinkWorker, CloseGivesUpAfterItsBoundAndTheDestructorStillWaits) {
    std::atomic<bool> release{false};
    std::atomic<bool> inside{false};
    auto worker = std::make_unique<tTimerThread>("test", WorkerPriority::Normal);
    worker->Start([&] {
        inside = true;
        while (!release) std::this_thread::sleep_for(1ms);  // a blocked platform call
    });
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    HeadlessMainLoop loop;
    EXPECT_FALSE(worker->Close(100ms, &loop));
    EXPECT_TRUE(worker->ThreadRunning());
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        release = true;
    });
    worker.reset();  // joins: nothing the work method uses is freed under it
    releaser.join();
}

}  // namespace
}  // namespace quorix
