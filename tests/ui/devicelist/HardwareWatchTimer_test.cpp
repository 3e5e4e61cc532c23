#include <gtest/gtest.h>

#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "ui/devicelist/HardwareWatch.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Hot-plug events through a pipe: each byte written is one event, 'a' (a
// device added) a change, anything else (a driver bound) none.
class PipeEvents {
  public:
    PipeEvents() { EXPECT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
    ~PipeEvents() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    HotplugSource source() {
        return {fds_[0],
                [this] {
                    bool change = false;
                    char c = 0;
                    while (::read(fds_[0], &c, 1) == 1) {
                        ++drained;
                        change = change || c == 'a';
                    }
                    return change;
                },
                {}};
    }
    void send(char c) { ASSERT_EQ(::write(fds_[1], &c, 1), 1); }
    int drained = 0;

  private:
    int fds_[2]{-1, -1};
};

class HardwareWatchTimerTest : public ::testing::Test {
  protected:
    void make(HotplugSource source) {
        timer = std::make_unique<HardwareWatchTimer>(nullptr, std::move(source));
        timer->setInterval(kFast);
        QObject::connect(timer.get(), &HardwareWatchTimer::timeout, [this] { ++ticks; });
    }
    bool fast() const { return timer->currentInterval() == kFast; }
    bool slow() const {
        return timer->currentInterval() == static_cast<int>(HardwareWatchTimer::kSlowInterval.count());
    }

    static constexpr int kFast = 40;
    PipeEvents events;
    std::unique_ptr<HardwareWatchTimer> timer;
    int ticks = 0;
};

TEST_F(HardwareWatchTimerTest, AfterItsBurstItTicksSlowlyUntilSomethingIsPluggedIn) {
    make(events.source());
    ASSERT_TRUE(timer->hotplugAware());
    timer->setBurst(300ms);
    timer->start();
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 1000)) << "fast ticks in the burst";
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow(); }, 2000));

    // Not a change of what is plugged in: stays slow.
    events.send('b');
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.drained == 1; }, 1000));
    EXPECT_TRUE(slow());

    // A device added: fast again, the next tick comes at the fast interval.
    const int before = ticks;
    events.send('a');
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > before; }, 500)) << "a slow tick would take a second";
    EXPECT_TRUE(fast());
    EXPECT_TRUE(QTest::qWaitFor([&] { return slow(); }, 2000)) << "the burst ends again";
}

TEST_F(HardwareWatchTimerTest, WhileStoppedEventsAreTakenButNothingTicks) {
    make(events.source());
    timer->start();
    timer->stop();
    EXPECT_FALSE(timer->isActive());
    events.send('a');
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.drained == 1; }, 1000));
    QTest::qWait(3 * kFast);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(timer->isActive());
    // A start (as after a rebuild) begins with a fast burst.
    timer->start();
    EXPECT_TRUE(fast());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 1000));
}

TEST_F(HardwareWatchTimerTest, WithoutHotplugEventsItTicksAtItsIntervalThroughout) {
    make(HotplugSource{});
    EXPECT_FALSE(timer->hotplugAware());
    timer->setBurst(50ms);
    timer->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 6; }, 2000));
    EXPECT_TRUE(fast());
}

}  // namespace
}  // namespace quorix
