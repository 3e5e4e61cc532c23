#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/FairnessGate.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/HeadlessMainLoop.h"
#include "platform/serial/TermiosSerialPort.h"
#include "tests/engine/cycle/CycleRig.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using test::CycleRig;
using test::TextGauge;
using test::WaitUntil;

// A text gauge on a pseudo-terminal: the test holds the gauge's end, the
// device a real serial port that a worker can sleep on.
class WaitBoundTest : public CycleRig {
  protected:
    ~WaitBoundTest() override {
        device.reset();
        rs232.reset();
        if (master >= 0) ::close(master);
    }

    tDevice& PtySerial(rDeviceDescr descr) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        map.set(1, ::ptsname(master));
        device.reset();
        rs232 = std::make_unique<tRS232_Device>(
            0, 1, std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map));
        tDevice& d = Make(itRS232, LinkRefOf(rs232.get()), std::move(descr));
        d.RS232Device = rs232.get();
        EXPECT_TRUE(DeviceOpen(d, 1, true, link));
        // Half a second into a 2-second refresh slot.
        context.clock.advance((kRefreshSlotMs - Now() % kRefreshSlotMs) % kRefreshSlotMs + 500);
        d.OldSek = Now() / kRefreshSlotMs;
        return d;
    }

    std::chrono::milliseconds Bound() { return DeviceWaitBound(*device, env).bound; }

    // What the gauge received so far.
    std::string Received() {
        char buf[256];
        for (;;) {
            const auto n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            received.append(buf, static_cast<std::size_t>(n));
        }
        return received;
    }

    int master = -1;
    std::string received;
};

TEST_F(WaitBoundTest, AnIdleSerialGaugeSleepsUntilItsNextDeadline) {
    struct Case {
        const char* what;
        std::function<void(tDevice&, std::uint64_t now)> state;
        std::chrono::milliseconds bound;
    };
    const Case cases[] = {
        {"nothing to do: the 2-second refresh", [](tDevice&, std::uint64_t) {}, 1500ms},
        {"a command in the mailbox", [](tDevice& d, std::uint64_t) { d.NextAction = daAnforder1; }, 0ms},
        {"the start quiet time",
         [](tDevice& d, std::uint64_t now) {
             d.NewCreated = true;
             d.CreateStartTick = now - 1500;
         },
         501ms},
        {"a timer request with a period",
         [](tDevice& d, std::uint64_t now) {
             d.Binding(dfAnforder).Fkt = affTimerOrButton;
             d.AnforderTicksTimer = 300;
             d.TimerAnforderActive = true;
             d.NextAnforderTick = now + 300;
         },
         300ms},
        {"continuous timer requests to a text file",
         [](tDevice& d, std::uint64_t) {
             d.Binding(dfAnforder).Fkt = affTimerOrButton;
             d.AnforderTicksTimer = 0;
             d.MwZielAppl = zaText;
             d.TimerAnforderActive = true;
         },
         0ms},
        {"a lock-step request waiting for its release",
         [](tDevice& d, std::uint64_t) {
             d.Binding(dfAnforder).Fkt = affTimerOrButton;
             d.AnforderTicksTimer = 0;
             d.MwZielAppl = zaExcel;
             d.TimerAnforderActive = true;
             d.TimerTicksNullState = 1;
         },
         1500ms},
        {"a request waiting for its answer",
         [](tDevice& d, std::uint64_t now) {
             d.AktAction = daAnforder1;
             d.AnforderStartTick = now - 100;
         },
         401ms},
        {"a reset waiting",
         [](tDevice& d, std::uint64_t now) {
             d.AktAction = daReset;
             d.AnforderStartTick = now - 100;
         },
         151ms},
        {"a command waiting for its answer",
         [](tDevice& d, std::uint64_t now) {
             d.AktAction = daNullen;
             d.AnforderStartTick = now;
         },
         501ms},
        {"a command answered, to be ended", [](tDevice& d, std::uint64_t) { d.AktAction = daGetId; }, 0ms},
        {"a command waiting behind a running request",
         [](tDevice& d, std::uint64_t now) {
             d.AktAction = daAnforder1;
             d.AnforderStartTick = now - 100;
             d.NextAction = daNullen;
         },
         401ms},
        {"an abort behind a running request",
         [](tDevice& d, std::uint64_t now) {
             d.AktAction = daAnforder1;
             d.AnforderStartTick = now - 100;
             d.NextAction = daAbbruch;
         },
         0ms},
        {"the lamp going back to lime", [](tDevice& d, std::uint64_t now) { d.LedStartTick = now - 200; },
         801ms},
        {"a gauge requested by its CTS line",
         [](tDevice& d, std::uint64_t) {
             auto descr = std::make_unique<tDeviceDescr>(*d.DeviceDescr);
             descr->Data.AnforderCTS = true;
             d.DeviceDescr = descr.release();  // freed below
         },
         tPassWait::kShortBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rDeviceDescr descr = TextGauge();
        descr.ResetWaitTicks = 250;
        tDevice& d = PtySerial(descr);
        const tDeviceDescr* own = d.DeviceDescr;
        c.state(d, Now());
        EXPECT_EQ(Bound(), c.bound);
        EXPECT_EQ(DeviceWaitBound(d, env).inputFd, rs232->Comm->InputHandle());
        EXPECT_GE(DeviceWaitBound(d, env).inputFd, 0);
        if (d.DeviceDescr != own) delete d.DeviceDescr;
        d.DeviceDescr = own;
        ::close(master);
        master = -1;
    }
}

TEST_F(WaitBoundTest, LinksThatCannotBeSleptOnKeepTheShortBound) {
    struct Case {
        const char* what;
        std::function<tDevice&()> make;
    };
    const Case cases[] = {
        {"a serial backend without a descriptor", [this]() -> tDevice& { return Serial(TextGauge()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tDevice& d = c.make();
        EXPECT_FALSE(IsSleeper(d));
        EXPECT_EQ(DeviceWaitBound(d, env).bound, tPassWait::kShortBound);
        // As before: a short wait when idle, round at once while a command runs.
        EXPECT_EQ(DeviceWorkerPass(d, 0, env).bound, tPassWait::kShortBound);
        d.NextAction = daAnforder1;
        EXPECT_EQ(DeviceWorkerPass(d, 0, env).bound, 0ms);
        EXPECT_EQ(DeviceWorkerPass(d, 0, env).bound, 0ms) << "a request is running";
    }
}

TEST_F(WaitBoundTest, APassThatChangedSomethingIsFollowedAtOnce) {
    tDevice& d = PtySerial(TextGauge());
    EXPECT_EQ(DeviceWorkerPass(d, 0, env).bound, 1500ms);
    d.NextAction = daAnforder1;
    EXPECT_EQ(DeviceWorkerPass(d, 0, env).bound, 0ms) << "the request was sent";
    EXPECT_EQ(Received(), "?\r");
    EXPECT_EQ(DeviceWorkerPass(d, 0, env).bound, 501ms) << "nothing more until the answer or its time-out";
    ASSERT_EQ(::write(master, "12.5\r", 5), 5);
    ASSERT_TRUE(WaitUntil([&] {
        pollfd p{rs232->Comm->InputHandle(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }));
    EXPECT_EQ(DeviceWorkerPass(d, 0, env).bound, 0ms) << "the answer was read";
    EXPECT_FALSE(d.LstAntworten.Empty());
}

// One device in a set of its own, for a real worker.
class OneDeviceSet final : public tDeviceSet {
  public:
    explicit OneDeviceSet(tDevice& d) : d_(d) {}
    int Count() const override { return 1; }
    tDevice& At(int) override { return d_; }

  private:
    tDevice& d_;
};

// A real worker on the fake clock, which does not move: no deadline ever
// comes, so only a wake-up (or the longest sleep, 2 s) ends its sleep. Each
// step begins right after a pass; done within a second, it was woken.
TEST_F(WaitBoundTest, ASleepingWorkerIsWokenByACommandByInputAndByATimerSwitchedOn) {
    tDevice& d = PtySerial(TextGauge());
    OneDeviceSet set(d);
    std::atomic<bool> sema{false};
    tFairnessGate gate(set, sema);
    HeadlessMainLoop loop;
    std::atomic<int> passes{0};
    std::atomic<std::int64_t> lastPassMs{0};
    const auto realMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    tDeviceWorkers workers(set, gate, loop, [&](tDevice& dev, int idx) {
        const tPassWait w = DeviceWorkerPass(dev, idx, env);
        lastPassMs = realMs();
        ++passes;
        return w;
    });
    // Waits until the worker has just gone to sleep; returns the moment.
    const auto asleep = [&] {
        const int seen = passes.load();
        EXPECT_TRUE(WaitUntil([&] { return passes.load() > seen && d.WorkerAsleep.load(); }, 3s));
        return lastPassMs.load();
    };
    workers.StartThread(0);

    // Asleep: a handful of passes in a second at most (the 2-second bound).
    std::int64_t t = asleep();
    const int before = passes.load();
    std::this_thread::sleep_for(1s);
    EXPECT_LE(passes.load() - before, 1);

    t = asleep();
    d.NextAction = daAnforder1;  // the mailbox wakes the worker
    ASSERT_TRUE(WaitUntil([&] { return Received() == "?\r"; }, 3s));
    EXPECT_LT(realMs() - t, 1000) << "the command woke the worker";

    t = asleep();
    ASSERT_EQ(::write(master, "12.5\r", 5), 5);
    ASSERT_TRUE(WaitUntil([&] { return !d.LstAntworten.Empty(); }, 3s));
    EXPECT_LT(realMs() - t, 1000) << "the answer woke the worker";
    ASSERT_TRUE(WaitUntil([&] { return d.AktAction.load() == daNone; }, 3s));

    t = asleep();
    d.Binding(dfAnforder).Fkt = affTimerOrButton;
    d.AnforderTicksTimer = 1000;
    StartTimer(d, Now());
    ASSERT_TRUE(WaitUntil([&] { return Received() == "?\r?\r"; }, 3s));
    EXPECT_LT(realMs() - t, 1000) << "the timer switched on woke the worker";

    EXPECT_TRUE(workers.StopAllThreads());
}

// FTDI cables and radio links wake their worker themselves (the bus on
// input and modem-line changes, the main thread after a receiver's frame):
// an idle device sleeps until the next deadline of its own link too.
TEST_F(WaitBoundTest, FtdiCablesAndRadioLinksSleepUntilTheirNextDeadline) {
    struct Case {
        const char* what;
        std::function<tDevice&()> make;
        std::chrono::milliseconds bound;
    };
    // Each device is made half a second into a 2-second refresh slot.
    const auto slotHalf = [this] {
        context.clock.advance((kRefreshSlotMs - Now() % kRefreshSlotMs) % kRefreshSlotMs + 500);
        device->OldSek = Now() / kRefreshSlotMs;
    };
    const Case cases[] = {
        {"an FTDI cable whose COM-number watch is over",
         [&]() -> tDevice& {
             tDevice& d = Ftdi(TextGauge());
             slotHalf();
             d.FTDIConnectCtrlCnt = kComWatchChecks;
             return d;
         },
         1500ms},
        {"an FTDI cable during the COM-number watch",
         [&]() -> tDevice& {
             tDevice& d = Ftdi(TextGauge());
             slotHalf();
             d.FTDIConnectCtrlCnt = 3;
             d.FTDIConnectCtrlLastTick = Now() - 400;
             return d;
         },
         601ms},
        {"an FTDI cable with bytes left after a pass (the bus wakes only on new ones)",
         [&]() -> tDevice& {
             tDevice& d = Ftdi(TextGauge());
             slotHalf();
             d.FTDIConnectCtrlCnt = kComWatchChecks;
             // More than one pass takes.
             cable->receive(std::string(static_cast<std::size_t>(d.FTDevice_->InBuffSize) + 50, '1'));
             Pass();
             return d;
         },
         0ms},
        {"an FTDI gauge requested by its CTS line (the bus wakes on a change)",
         [&]() -> tDevice& {
             rDeviceDescr descr = TextGauge();
             descr.AnforderCTS = true;
             tDevice& d = Ftdi(descr);
             slotHalf();
             d.FTDIConnectCtrlCnt = kComWatchChecks;
             return d;
         },
         1500ms},
        {"an ANT gauge between its link checks",
         [&]() -> tDevice& {
             tDevice& d = Ant(TextGauge());
             slotHalf();
             d.LastFunkConnectTick = Now() - 300;
             return d;
         },
         701ms},
        {"an ANT gauge with a command on the stick",
         [&]() -> tDevice& {
             tDevice& d = Ant(TextGauge());
             slotHalf();
             d.AktAction = daNullen;
             d.AnforderStartTick = Now();
             return d;
         },
         tPassWait::kShortBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tDevice& d = c.make();
        EXPECT_TRUE(IsSleeper(d));
        EXPECT_EQ(DeviceWaitBound(d, env).bound, c.bound);
        EXPECT_EQ(DeviceWaitBound(d, env).inputFd, -1);
    }

    // A device that is not open has nothing to do until it is opened.
    tDevice& closed = Ftdi(TextGauge());
    DeviceClose(closed, false, link);
    EXPECT_EQ(DeviceWorkerPass(closed, 0, env).bound, kClosedSleep);
}

// Bytes a text gauge's pass left in the cable do not outlive its link: a
// description changed to one that reads neither text nor bytes (the link
// closed and opened again, as the settings dialog's OK does) sleeps until
// its next deadline instead of passing again at once, ever after.
TEST_F(WaitBoundTest, BytesLeftByAnEarlierDescriptionDoNotKeepTheWorkerAwake) {
    tDevice& d = Ftdi(TextGauge());
    d.FTDIConnectCtrlCnt = kComWatchChecks;
    cable->receive(std::string(static_cast<std::size_t>(d.FTDevice_->InBuffSize) + 50, '1'));
    Pass();
    ASSERT_EQ(DeviceWaitBound(d, env).bound, 0ms) << "bytes are left for the next pass";

    DeviceClose(d, false, link);
    rDeviceDescr bits = TextGauge();
    bits.AnforderMode = afNone;
    bits.AntwortMode = awBit;
    description = std::make_unique<tDeviceDescr>(std::move(bits));
    d.DeviceDescr = description.get();
    ASSERT_TRUE(DeviceOpen(d, 1, true, link));
    d.NextAction = daNone;
    d.FTDIConnectCtrlCnt = kComWatchChecks;
    context.clock.advance((kRefreshSlotMs - Now() % kRefreshSlotMs) % kRefreshSlotMs + 500);
    d.OldSek = Now() / kRefreshSlotMs;
    Pass();
    EXPECT_GT(DeviceWaitBound(d, env).bound, tPassWait::kShortBound) << "the worker would pass again at once";
}

// A real worker on a simulated FTDI cable, on the fake clock that does not
// move: only a wake-up (or the longest sleep, 2 s) ends its sleep.
TEST_F(WaitBoundTest, ASleepingFtdiWorkerIsWokenByBytesAndByItsCtsLine) {
    rDeviceDescr descr = TextGauge();
    descr.AnforderCTS = true;
    tDevice& d = Ftdi(descr);
    d.FTDIConnectCtrlCnt = kComWatchChecks;
    auto answers = std::make_shared<SimFtScriptedPeer>();
    answers->on("?\r", "12.5\r");
    cable->setPeer(answers);
    OneDeviceSet set(d);
    std::atomic<bool> sema{false};
    tFairnessGate gate(set, sema);
    HeadlessMainLoop loop;
    std::atomic<int> passes{0};
    tDeviceWorkers workers(set, gate, loop, [&](tDevice& dev, int idx) {
        const tPassWait w = DeviceWorkerPass(dev, idx, env);
        ++passes;
        return w;
    });
    const auto asleep = [&] {
        const int seen = passes.load();
        EXPECT_TRUE(WaitUntil([&] { return passes.load() > seen && d.WorkerAsleep.load(); }, 3s));
        return std::chrono::steady_clock::now();
    };
    workers.StartThread(0);

    asleep();
    const int before = passes.load();
    std::this_thread::sleep_for(1s);
    EXPECT_LE(passes.load() - before, 1) << "asleep: not every 10 ms";

    // CTS rises: the request goes out, its answer comes back.
    auto t = asleep();
    cable->setModemStatus(FT_MODEM_CTS);
    ASSERT_TRUE(WaitUntil([&] { return cable->written() == "?\r"; }, 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - t, 1s) << "the CTS change woke the worker";
    ASSERT_TRUE(WaitUntil([&] { return !d.LstAntworten.Empty(); }, 3s));
    ASSERT_TRUE(WaitUntil([&] { return d.AktAction.load() == daNone; }, 3s));

    // Bytes the gauge sends by itself.
    d.LstAntworten.Clear();
    t = asleep();
    cable->receive("13.0\r");
    ASSERT_TRUE(WaitUntil([&] { return !d.LstAntworten.Empty(); }, 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - t, 1s) << "the bytes woke the worker";

    EXPECT_TRUE(workers.StopAllThreads());
}

}  // namespace
}  // namespace quorix
