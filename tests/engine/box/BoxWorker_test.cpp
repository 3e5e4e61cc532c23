#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/box/Box.h"
#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "links/common/ThreadsSuspended.h"
#include "platform/vserial/VirtualSerialPort.h"
#include "tests/engine/box/BoxStation.h"
#include "tests/foundation/TempDir.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::WaitUntil;

// A clock that, once armed, holds the box's worker inside its pass: the
// next reading from another thread than the test's waits until released.
// It stands in for a platform call that hangs (a stalled disk, a stuck
// driver) and keeps the pass beyond the stop bound.
class HoldingClock final : public Clock {
  public:
    std::uint64_t nowMs() const override {
        if (std::this_thread::get_id() != owner_) {
            std::unique_lock lock(mutex_);
            if (armed_) {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return !armed_; });
            }
        }
        return base_.nowMs();
    }
    LocalTime localNow() const override { return base_.localNow(); }

    void arm() {
        std::lock_guard lock(mutex_);
        armed_ = true;
    }
    bool waitHeld() const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return held_; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            armed_ = false;
        }
        changed_.notify_all();
    }

  private:
    FakeClock base_;
    const std::thread::id owner_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool armed_ = false;
    mutable bool held_ = false;
};

bool AnyLineWith(const std::vector<std::string>& lines, std::string_view text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// A box of station 0 on COM3 with a client on its port. The clock only
// holds the worker once a test arms it.
class BoxWorker : public ::testing::Test {
  protected:
    ~BoxWorker() override {
        client.reset();
        box.reset();
        ThreadsSuspended = false;
    }

    void StartBoxWithClient() {
        box = std::make_unique<TBox>(0, 3, btZBox2, BoxContext{station, loop, clock, ports});
        ASSERT_TRUE(box->VSPortAxOk());
        client = std::make_unique<test::PortClient>(link);
        ASSERT_TRUE(client->ok());
    }

    test::TempDir dir;
    const fs::path ports = fs::path(dir.path()) / "ports";
    const fs::path link = ports / "COM3";
    HoldingClock clock;
    HeadlessMainLoop loop;
    test::BoxStation station;
    std::unique_ptr<TBox> box;
    std::unique_ptr<test::PortClient> client;
};

TEST_F(BoxWorker, APortIsNotFreedUnderAWorkerThatOverranTheStopBound) {
    FrmDiag().Diagnose = true;
    FrmDiag().takeWindowLines();
    ASSERT_NO_FATAL_FAILURE(StartBoxWithClient());
    clock.arm();
    ASSERT_TRUE(client->send("1"));
    ASSERT_TRUE(clock.waitHeld()) << "the worker is inside its pass";

    std::atomic<bool> freed{false};
    std::thread destroyer([&] {
        box.reset();
        freed = true;
    });
    // The stop bound passes with the worker still in its pass.
    std::vector<std::string> lines;
    ASSERT_TRUE(WaitUntil([&] {
        for (auto& l : FrmDiag().takeWindowLines()) lines.push_back(std::move(l));
        return AnyLineWith(lines, "after the stop bound") || AnyLineWith(lines, "deleted");
    }));
    EXPECT_TRUE(fs::is_symlink(link)) << "the port still exists while its worker runs";
    EXPECT_FALSE(freed.load());

    clock.release();
    destroyer.join();
    EXPECT_TRUE(freed.load());
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "freed once the worker ended";
}

TEST_F(BoxWorker, APassTakesAtMostItsCapOfWhatAClientKeepsSending) {
    // The worker idles, so the test runs the passes itself, one at a time.
    ThreadsSuspended = true;
    ASSERT_NO_FATAL_FAILURE(StartBoxWithClient());
    // A client that sends channel requests until the line takes no more:
    // far more than one pass may take.
    const std::string chunk(1024, '1');
    std::size_t sent = 0;
    while (client->send(chunk)) sent += chunk.size();
    ASSERT_GT(sent, 2 * kBoxReadPerPass);

    const auto requestsAfterOnePass = [&] {
        const std::size_t before = station.requests.size();
        box->ThreadExecute();
        loop.pumpUntil([&] { return station.requests.size() > before; }, 5s);
        return station.requests.size() - before;
    };
    EXPECT_EQ(requestsAfterOnePass(), kBoxReadPerPass);
    // The rest is taken by the next passes; nothing is lost.
    while (station.requests.size() < sent)
        if (requestsAfterOnePass() == 0) break;
    EXPECT_GE(station.requests.size(), sent);
}

// An idle box sleeps on its port: with a client attached and nothing sent,
// its worker does not go round (it read the port ten times a second), a
// request still reaches the station at once, and a stop ends its sleep
// without waiting for the stop bound.
TEST_F(BoxWorker, AnIdleBoxSleepsOnItsPortUntilAClientSends) {
    FrmDiag().Diagnose = true;
    FrmDiag().takeWindowLines();
    ASSERT_NO_FATAL_FAILURE(StartBoxWithClient());
    ASSERT_TRUE(box->IsOpened());

    // The client's arrival may cost a pass or two; after that, quiet.
    loop.pumpUntil([] { return false; }, 200ms);
    const std::uint64_t before = box->WorkerPasses();
    loop.pumpUntil([] { return false; }, 800ms);
    EXPECT_LE(box->WorkerPasses() - before, 1u) << "the worker goes round while nothing comes";

    ASSERT_TRUE(client->send("1"));
    EXPECT_TRUE(loop.pumpUntil([&] { return !station.requests.empty(); }, 10s));

    box.reset();
    EXPECT_FALSE(AnyLineWith(FrmDiag().takeWindowLines(), "after the stop bound"));
}

TEST(VirtualPortRead, AReadTakesAtMostItsCapAndLeavesTheRest) {
    test::TempDir dir;
    std::string error;
    auto port = VirtualSerialPort::create(4, fs::path(dir.path()) / "ports", error);
    ASSERT_TRUE(port) << error;
    test::PortClient client(port->linkPath());
    ASSERT_TRUE(client.ok());
    // A client that keeps writing: more than the line buffer holds at once.
    std::string sent;
    for (std::size_t i = 0; i < 4 * kBoxReadPerPass; ++i) sent += static_cast<char>('0' + i % 10);
    std::thread writer([&] {
        std::string_view rest = sent;
        while (!rest.empty()) {
            const ssize_t n = ::write(client.fd(), rest.data(), rest.size());
            if (n > 0)
                rest.remove_prefix(static_cast<std::size_t>(n));
            else
                std::this_thread::sleep_for(1ms);
        }
    });
    std::string got;
    std::size_t largest = 0;
    const bool all = WaitUntil([&] {
        const std::string part = port->read(kBoxReadPerPass);
        largest = std::max(largest, part.size());
        got += part;
        return got.size() >= sent.size();
    });
    writer.join();
    EXPECT_TRUE(all);
    EXPECT_LE(largest, kBoxReadPerPass);
    EXPECT_EQ(got, sent) << "nothing beyond a cap is lost";
}

}  // namespace
}  // namespace quorix
