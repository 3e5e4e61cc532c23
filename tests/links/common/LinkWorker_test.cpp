#include "links/common/LinkWorker.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/DiagLog.h"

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

// The scheduling a worker ends up with, read inside its own work method.
struct Scheduling {
    int policy = -1;
    int priority = -1;
};

Scheduling RunTimeCriticalWorker(const std::string& name) {
    std::atomic<bool> seen{false};
    Scheduling result;
    tTimerThread worker(name, WorkerPriority::TimeCritical);
    worker.Start([&] {
        if (seen) return;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &result.policy, &param);
        result.priority = param.sched_priority;
        seen = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return seen.load(); }));
    EXPECT_TRUE(worker.Close());
    return result;
}

int CountLinesWith(const std::vector<std::string>& lines, std::string_view text) {
    int n = 0;
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// Takes CAP_SYS_NICE from the calling thread only (capabilities are per
// thread on Linux); threads it starts inherit the loss.
bool DropSysNiceForThisThread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    return syscall(SYS_capset, &header, data) == 0;
}

TEST(LinkWorker, TimeCriticalRunsAtAModestRealTimePriority) {
    FrmDiag().Diagnose = true;
    const Scheduling s = RunTimeCriticalWorker("FIFO test");
    const auto lines = FrmDiag().takeWindowLines();
    if (s.policy != SCHED_FIFO) {
        // This machine grants no real-time priority: the refusal is said.
        EXPECT_EQ(CountLinesWith(lines, "no right to real-time priority"), 1);
        GTEST_SKIP() << "no real-time priority granted here";
    }
    // Below the kernel's interrupt threads (50), never the top priority.
    EXPECT_EQ(s.priority, kTimeCriticalPriority);
    EXPECT_GE(s.priority, 1);
    EXPECT_LT(s.priority, 50);
    EXPECT_EQ(CountLinesWith(lines, "no right to real-time priority"), 0);
}

// The refusal is said once in a process, so the case runs in a process of
// its own: where the suite has no right at all (a user without root), a case
// before it in the same process has been refused and said it already.
TEST(LinkWorker, TimeCriticalWithoutTheRightRunsNormallyAndSaysSoOnce) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_RTPRIO, &limit), 0);
    if (limit.rlim_cur >= static_cast<rlim_t>(kTimeCriticalPriority))
        GTEST_SKIP() << "the rtprio limit grants the priority without the capability";
    bool droppable = false;
    std::thread([&] { droppable = DropSysNiceForThisThread(); }).join();
    if (!droppable) GTEST_SKIP() << "cannot drop CAP_SYS_NICE here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // What the process of its own saw, on its standard error; it ends with
    // status 0 only when all of it holds.
    const auto refusedTwiceSaidOnce = [] {
        FrmDiag().Diagnose = true;
        FrmDiag().takeWindowLines();
        std::vector<Scheduling> seen;
        // Two receivers are refused, one after the other, in a thread without
        // the right; both keep working.
        std::thread unprivileged([&] {
            if (!DropSysNiceForThisThread()) return;
            seen.push_back(RunTimeCriticalWorker("Receiver A"));
            seen.push_back(RunTimeCriticalWorker("Receiver B"));
        });
        unprivileged.join();
        const auto lines = FrmDiag().takeWindowLines();
        bool normal = seen.size() == 2;
        for (const auto& s : seen) normal = normal && s.policy == SCHED_OTHER;
        const int said = CountLinesWith(lines, "no right to real-time priority");
        const int named = CountLinesWith(lines, "Receiver A");
        std::fprintf(stderr, "workers at normal priority: %s, refusal lines: %d, naming Receiver A: %d\n",
                     normal ? "yes" : "no", said, named);
        std::_Exit(normal && said == 1 && named == 1 ? 0 : 1);
    };
    EXPECT_EXIT(refusedTwiceSaidOnce(), ::testing::ExitedWithCode(0), "");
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

namespace quorix {
namespace {

// A worker whose every pass finds nothing and says so: it sleeps up to 2 s
// unless woken. Each step starts right after a pass, so a pass within a
// second was brought by the wake-up.
TEST(LinkWorker, AnIdlePassSleepsUntilWokenOrItsBound) {
    std::atomic<int> calls{0};
    std::atomic<bool> wakeInPass{false};
    tTimerThread worker("test", WorkerPriority::Normal);
    worker.Start([&] {
        ++calls;
        // Work queued while the pass looked: its wake-up must not be lost.
        if (wakeInPass.exchange(false)) worker.Wake();
        worker.IdleFor(2000ms);
    });
    ASSERT_TRUE(WaitUntil([&] { return calls.load() >= 1; }));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(calls.load(), 1) << "asleep, not every millisecond";

    using Steady = std::chrono::steady_clock;
    const auto woken = [&](const std::function<void()>& wake) {
        const int seen = calls.load();
        const auto start = Steady::now();
        wake();
        EXPECT_TRUE(WaitUntil([&] { return calls.load() > seen; }, 3s));
        return Steady::now() - start;
    };
    EXPECT_LT(woken([&] { worker.Wake(); }), 1000ms);
    // The pass that wakes itself is followed at once by another.
    const int seen = calls.load();
    wakeInPass = true;
    worker.Wake();
    const auto start = Steady::now();
    EXPECT_TRUE(WaitUntil([&] { return calls.load() >= seen + 2; }, 3s));
    EXPECT_LT(Steady::now() - start, 1000ms);
    HeadlessMainLoop loop;
    EXPECT_TRUE(worker.Close(2000ms, &loop)) << "a sleeping worker ends at once";
}

}  // namespace
}  // namespace quorix
