/*
 * Checks the headless main loop with an injected fake clock: timers fire only when runPending sees
 * their due time, a timer may stop itself, and pumpUntil returns even when fake time stands still.
 * Also checks cross-thread posting, RecordingPoster waiting and LocalTime carrying.
 */
#include "foundation/HeadlessMainLoop.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/FakeClock.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"

namespace quorix {
namespace {

// Ticks come only from runPending after the clock moves: 999 ms is one short, 1000 ms fires once,
// and another 1000 ms fires again.
TEST(HeadlessMainLoop, TimersFollowTheInjectedClock) {
    FakeClock clock;
    HeadlessMainLoop loop(clock);
    int ticks = 0;
    loop.startTimer(std::chrono::milliseconds(1000), [&] { ++ticks; });
    loop.runPending();
    EXPECT_EQ(ticks, 0);
    clock.advance(999);
    loop.runPending();
    EXPECT_EQ(ticks, 0);
    clock.advance(1);
    loop.runPending();
    EXPECT_EQ(ticks, 1);
    clock.advance(1000);
    loop.runPending();
    EXPECT_EQ(ticks, 2);
}

TEST(HeadlessMainLoop, TimerMayStopItselfWhileTicking) {
    FakeClock clock;
    HeadlessMainLoop loop(clock);
    int ticks = 0;
    // id is declared first so the lambda can capture it by reference; it holds the returned id
    // before the first tick.
    MainLoop::TimerId id = 0;
    id = loop.startTimer(std::chrono::milliseconds(10), [&] {
        ++ticks;
        loop.stopTimer(id);
    });
    // Once the first tick stops the timer, neither pump adds another, though each advance spans
    // several 10 ms periods.
    clock.advance(50);
    loop.runPending();
    clock.advance(50);
    loop.runPending();
    EXPECT_EQ(ticks, 1);
}

TEST(HeadlessMainLoop, PumpIsBoundedWhenTheFakeClockStandsStill) {
    FakeClock clock;
    HeadlessMainLoop loop(clock);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.pumpUntil([] { return false; }, std::chrono::milliseconds(50)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(HeadlessMainLoop, TasksPostedFromAnotherThreadRunOnThePumpingThread) {
    HeadlessMainLoop loop;
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker([&] { loop.post([&] { ranOn = std::this_thread::get_id(); }); });
    EXPECT_TRUE(loop.pumpUntil([&] { return ranOn != std::thread::id{}; }, std::chrono::seconds(5)));
    worker.join();
    EXPECT_EQ(ranOn, mainId);
}

TEST(RecordingPoster, WaitsForAMessageFromAWorker) {
    RecordingPoster poster;
    std::thread worker([&] { poster.post(WM_NEWMW, 0, 3, "12.5"); });
    EXPECT_TRUE(poster.waitForMsg(WM_NEWMW, std::chrono::seconds(5)));
    worker.join();
    ASSERT_EQ(poster.messagesOf(WM_NEWMW).size(), 1u);
    EXPECT_EQ(poster.messagesOf(WM_NEWMW)[0].lParam, 3);
    EXPECT_EQ(poster.messagesOf(WM_NEWMW)[0].payload, "12.5");
}

TEST(LocalTime, CarriesOverMidnightAndMonthEnds) {
    // 2024 is a leap year, so 28 February plus 1 ms lands on 29 February and 1 March minus 1 ms
    // goes back to it.
    LocalTime t{2024, 2, 28, 23, 59, 59, 999};
    EXPECT_EQ(t.plusMs(1), (LocalTime{2024, 2, 29, 0, 0, 0, 0}));
    EXPECT_EQ((LocalTime{2023, 12, 31, 23, 0, 0, 0}).plusMs(3'600'000), (LocalTime{2024, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ((LocalTime{2024, 3, 1, 0, 0, 0, 0}).plusMs(-1), (LocalTime{2024, 2, 29, 23, 59, 59, 999}));
}

}  // namespace
}  // namespace quorix
