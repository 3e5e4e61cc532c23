#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <memory>

#include "tests/ui/devicelist/PipeHotplug.h"
#include "ui/devicelist/HardwareWatch.h"
#include "ui/widgets/BlinkClock.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

class HardwareWatchTimerTest : public ::testing::Test {
  protected:
    void make(HotplugSource source) {
        timer = std::make_unique<HardwareWatchTimer>(nullptr, std::move(source));
        timer->setInterval(kFast);
        QObject::connect(timer.get(), &HardwareWatchTimer::timeout, [this] { ++ticks; });
        QObject::connect(timer.get(), &HardwareWatchTimer::blink, [this] { ++blinks; });
    }
    // Waits for `n` more lamp ticks: the time in which no watch tick may come.
    bool lampBlinks(int n) {
        const int until = blinks + n;
        return QTest::qWaitFor([&] { return blinks >= until; }, 5000);
    }

    static constexpr int kFast = 40;
    test::PipeHotplug events;
    std::unique_ptr<HardwareWatchTimer> timer;
    int ticks = 0;
    int blinks = 0;
};

TEST_F(HardwareWatchTimerTest, AfterItsBurstItIsQuietUntilSomethingIsPluggedIn) {
    make(events.source());
    ASSERT_TRUE(timer->hotplugAware());
    timer->setBurst(300ms);
    timer->start();
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 1000)) << "fast ticks in the burst";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->ticking(); }, 2000));

    // No tick while the lamp goes on blinking.
    int quiet = ticks;
    ASSERT_TRUE(lampBlinks(2));
    EXPECT_EQ(ticks, quiet);

    // Not a change of what is plugged in: stays quiet.
    events.send('b');
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.drained == 1; }, 1000));
    EXPECT_FALSE(timer->ticking());

    // A device added: ticks at the fast interval, then quiet again.
    const int before = ticks;
    events.send('a');
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > before; }, 500)) << "a tick soon after the event";
    EXPECT_EQ(timer->currentInterval(), kFast);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer->ticking(); }, 2000)) << "the burst ends again";
    quiet = ticks;
    ASSERT_TRUE(lampBlinks(1));
    EXPECT_EQ(ticks, quiet);
}

// What else may have changed the hardware (a resume, the operator) asks
// for a burst; while the timer is stopped that asks for nothing.
TEST_F(HardwareWatchTimerTest, ScanSoonGivesABurstWhileTheTimerRuns) {
    make(events.source());
    timer->setBurst(200ms);
    timer->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->ticking(); }, 2000));
    const int quiet = ticks;
    timer->scanSoon();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= quiet + 3; }, 1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->ticking(); }, 2000));

    timer->stop();
    timer->scanSoon();
    EXPECT_FALSE(timer->ticking());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(HardwareWatchTimerTest, WhileStoppedEventsAreTakenButNothingTicksOrBlinks) {
    make(events.source());
    timer->start();
    timer->stop();
    EXPECT_FALSE(timer->isActive());
    events.send('a');
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.drained == 1; }, 1000));
    QTest::qWait(3 * kFast);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(timer->ticking());
    // A start (as after a rebuild) begins with a fast burst.
    timer->start();
    EXPECT_TRUE(timer->ticking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 1000));
    EXPECT_TRUE(lampBlinks(1));
    timer->stop();
    const int blinked = blinks;
    QTest::qWait(static_cast<int>(HardwareWatchTimer::kBlinkInterval.count()) + 200);
    EXPECT_EQ(blinks, blinked) << "the lamp's tick ends with the watch";
}

// The lamp blinks on the program's blink clock, whose beat the other blinks
// on screen share, and leaves it with the watch.
TEST_F(HardwareWatchTimerTest, TheLampBlinksOnTheProgramsBlinkClock) {
    make(events.source());
    BlinkClock& clock = BlinkClock::Shared();
    int beats = 0;
    QObject probe;
    QObject::connect(&clock, &BlinkClock::beat, &probe, [&] { ++beats; });
    timer->start();
    EXPECT_EQ(clock.followers(), 1);
    ASSERT_TRUE(lampBlinks(2));
    EXPECT_EQ(blinks, beats);
    timer->stop();
    EXPECT_EQ(clock.followers(), 0);
    EXPECT_FALSE(clock.running());
}

TEST_F(HardwareWatchTimerTest, WithoutHotplugEventsItTicksAtItsIntervalThroughout) {
    make(HotplugSource{});
    EXPECT_FALSE(timer->hotplugAware());
    timer->setBurst(50ms);
    timer->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 6; }, 2000));
    EXPECT_TRUE(timer->ticking());
    EXPECT_EQ(timer->currentInterval(), kFast);
}

}  // namespace
}  // namespace quorix
