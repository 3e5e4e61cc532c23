#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/spreadsheet/SpreadsheetError.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// The application as the tests need it: the in-memory one, which can be made
// to stop answering connect() until released, as a stopped office does.
class StallingSpreadsheet final : public SpreadsheetHost {
  public:
    SpreadsheetConnection connect() override {
        {
            std::unique_lock lock(mutex_);
            ++connects_;
            callers_.push_back(std::this_thread::get_id());
            // Bounded so that a failing test cannot hang the binary.
            released_.wait_for(lock, 30s, [&] { return !stalled_; });
        }
        return fake.connect();
    }
    void stall() {
        std::lock_guard lock(mutex_);
        stalled_ = true;
    }
    // An application that is coming up, as a slow first start of the office.
    bool starting() const override { return starting_; }
    void setStarting(bool on) { starting_ = on; }
    void release() {
        {
            std::lock_guard lock(mutex_);
            stalled_ = false;
        }
        released_.notify_all();
    }
    int connects() const {
        std::lock_guard lock(mutex_);
        return connects_;
    }
    std::vector<std::thread::id> callers() const {
        std::lock_guard lock(mutex_);
        return callers_;
    }

    FakeSpreadsheet fake;

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stalled_ = false;
    std::atomic<bool> starting_{false};
    int connects_ = 0;
    std::vector<std::thread::id> callers_;
};

class RecordingWait final : public SpreadsheetWait {
  public:
    void waitingBegins() override { ++begins; }
    void pump() override {
        ++pumps;
        if (onPump) onPump();
    }
    bool abandoned() override { return std::exchange(giveUp, false); }
    void waitingEnds() override { ++ends; }

    int begins = 0;
    int ends = 0;
    int pumps = 0;
    bool giveUp = false;
    std::function<void()> onPump;
};

class ThreadedSpreadsheetHostTest : public testing::Test {
  protected:
    void SetUp() override { host.setWait(&wait); }
    void TearDown() override { office->release(); }

    template <class F>
    static std::chrono::milliseconds Timed(F f) {
        const auto start = Steady::now();
        f();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start);
    }

    std::shared_ptr<StallingSpreadsheet> office = std::make_shared<StallingSpreadsheet>();
    RecordingWait wait;
    ThreadedSpreadsheetHost host{
        office,
        ThreadedSpreadsheetOptions{.callBound = 400ms, .waitingShownAfter = 50ms, .stopBound = 200ms}};
};

TEST_F(ThreadedSpreadsheetHostTest, EveryCallRunsOnOneThreadThatIsNotTheCallers) {
    office->fake.addFile("/none/Book.xlt", {FakeSheetContent{"Tabelle1", {}}});
    {
        auto app = host.connect().app;
        auto book = app->openFromTemplate("/none/Book.xlt");
        auto sheet = book->sheet(1);
        sheet->setValue(CellPos{2, 3}, "1.5");
        sheet->setText(CellPos{3, 3}, "007");
        EXPECT_EQ(sheet->value(CellPos{2, 3}), CellValue(1.5));
        EXPECT_EQ(sheet->text(CellPos{3, 3}), "007");
        EXPECT_EQ(app->workbookCount(), 1);
        EXPECT_EQ(app->workbook(1)->name(), book->name());
    }
    (void)host.connect();
    const auto callers = office->callers();
    ASSERT_EQ(callers.size(), 2u);
    EXPECT_EQ(callers[0], callers[1]);
    EXPECT_NE(callers[0], std::this_thread::get_id());
    // A quick answer is not shown as waiting.
    EXPECT_EQ(wait.begins, 0);
}

TEST_F(ThreadedSpreadsheetHostTest, AnApplicationThatDoesNotAnswerFailsTheCallWithinItsBound) {
    office->stall();
    std::string error;
    const auto took = Timed([&] {
        try {
            (void)host.connect();
        } catch (const SpreadsheetError& e) {
            error = e.what();
        }
    });
    EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 1500ms);
    // The caller kept doing its work meanwhile and was told it waits.
    EXPECT_GT(wait.pumps, 10);
    EXPECT_EQ(wait.begins, 1);
    EXPECT_EQ(wait.ends, 1);
    EXPECT_TRUE(host.stuck());

    // Later calls do not queue behind the one that hangs: they fail at once.
    const int connects = office->connects();
    EXPECT_LT(Timed([&] { EXPECT_THROW((void)host.connect(), SpreadsheetError); }), 100ms);
    EXPECT_EQ(office->connects(), connects);

    // Once the application answers again, so does the host.
    office->release();
    const auto deadline = Steady::now() + 10s;
    while (host.stuck() && Steady::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(host.stuck());
    EXPECT_NO_THROW(EXPECT_EQ(host.connect().app->workbookCount(), 0));
}

// A connect whose application is still coming up is not given up at the
// call bound: the start has a bound of its own. Once the application no
// longer says it is starting, the call bound holds again.
TEST_F(ThreadedSpreadsheetHostTest, AConnectWaitsPastItsBoundWhileTheApplicationIsStarting) {
    for (const bool comesUp : {true, false}) {
        SCOPED_TRACE(comesUp ? "the application comes up" : "the application stops starting");
        office->stall();
        office->setStarting(true);
        const auto start = Steady::now();
        bool ended = false;
        // Well past the call bound of 400 ms, however slow the machine.
        wait.onPump = [&] {
            if (ended || Steady::now() - start < 1200ms) return;
            ended = true;
            office->setStarting(false);
            if (comesUp) office->release();
        };
        if (comesUp) {
            EXPECT_NO_THROW((void)host.connect());
            EXPECT_TRUE(ended);
        } else {
            EXPECT_THROW((void)host.connect(), SpreadsheetError);
            office->release();
        }
        wait.onPump = nullptr;
    }
    EXPECT_EQ(wait.begins, wait.ends);
}

TEST_F(ThreadedSpreadsheetHostTest, AGivenUpCallFailsAtOnce) {
    office->stall();
    wait.onPump = [&] { wait.giveUp = wait.pumps >= 3; };
    std::string error;
    const auto took = Timed([&] {
        try {
            (void)host.connect();
        } catch (const SpreadsheetError& e) {
            error = e.what();
        }
    });
    EXPECT_NE(error.find("given up"), std::string::npos) << error;
    EXPECT_LT(took, 300ms);
    EXPECT_TRUE(host.stuck());
}

TEST_F(ThreadedSpreadsheetHostTest, ACallMadeWhileAnotherIsPendingFailsAtOnce) {
    office->stall();
    bool nestedFailed = false;
    wait.onPump = [&] {
        if (wait.pumps != 2) return;
        EXPECT_TRUE(host.callPending());
        try {
            (void)host.connect();
        } catch (const SpreadsheetError&) {
            nestedFailed = true;
        }
        office->release();
    };
    EXPECT_NO_THROW((void)host.connect());
    EXPECT_TRUE(nestedFailed);
    EXPECT_FALSE(host.callPending());
    EXPECT_EQ(office->connects(), 1);
}

// A call given up by its bound before it showed as waiting (no wait set, or
// a bound shorter than the display's delay) leaves the host free: once the
// application answers again, the next call is made, not refused as pending.
TEST(ThreadedSpreadsheetHostBound, ACallGivenUpBeforeItShowedAsWaitingLeavesTheHostFree) {
    for (const bool withWait : {false, true}) {
        SCOPED_TRACE(withWait ? "a wait whose display comes later" : "no wait");
        auto office = std::make_shared<StallingSpreadsheet>();
        RecordingWait wait;
        ThreadedSpreadsheetHost host{
            office,
            ThreadedSpreadsheetOptions{.callBound = 100ms, .waitingShownAfter = 60s, .stopBound = 200ms}};
        if (withWait) host.setWait(&wait);
        office->stall();
        EXPECT_THROW((void)host.connect(), SpreadsheetError);
        EXPECT_FALSE(host.callPending());
        office->release();
        const auto deadline = Steady::now() + 10s;
        while (host.stuck() && Steady::now() < deadline) std::this_thread::sleep_for(5ms);
        ASSERT_FALSE(host.stuck());
        try {
            EXPECT_EQ(host.connect().app->workbookCount(), 0);
        } catch (const SpreadsheetError& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(wait.begins, 0);
    }
}

TEST(ThreadedSpreadsheetHostEnd, TheHostEndsWithinItsBoundWhileTheApplicationHangs) {
    auto office = std::make_shared<StallingSpreadsheet>();
    office->stall();
    const auto start = Steady::now();
    {
        ThreadedSpreadsheetHost host{
            office,
            ThreadedSpreadsheetOptions{.callBound = 100ms, .waitingShownAfter = 50ms, .stopBound = 200ms}};
        EXPECT_THROW((void)host.connect(), SpreadsheetError);
    }
    EXPECT_LT(Steady::now() - start, 1500ms);
    // The thread left behind ends once the application answers.
    office->release();
}

// The program ends (a close, a signal) after a call was given up: the host
// does not wait for a thread that has shown it is caught. Its bound would
// hold the end for 10 minutes.
TEST(ThreadedSpreadsheetHostEnd, AHostWhoseCallWasGivenUpEndsWithoutWaitingForItsThread) {
    auto office = std::make_shared<StallingSpreadsheet>();
    office->stall();
    auto host = std::make_unique<ThreadedSpreadsheetHost>(
        office, ThreadedSpreadsheetOptions{.callBound = 100ms, .waitingShownAfter = 50ms, .stopBound = 600s});
    EXPECT_THROW((void)host->connect(), SpreadsheetError);
    ASSERT_TRUE(host->stuck());
    // Ended on a thread of its own, so a host that waits for its thread
    // fails here, far inside the stop bound, rather than holding the test.
    auto ended = std::async(std::launch::async, [&host] { host.reset(); });
    const bool endedInTime = ended.wait_for(20s) == std::future_status::ready;
    office->release();
    ended.wait();
    EXPECT_TRUE(endedInTime) << "the host waited for the thread of its given-up call";
}

}  // namespace
}  // namespace quorix
