#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "engine/device/FairnessGate.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/HeadlessMainLoop.h"
#include "tests/engine/cycle/CycleRig.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

// The rig's one device as the workers see the device list.
class OneDevice final : public tDeviceSet {
  public:
    explicit OneDevice(std::unique_ptr<tDevice>& device) : device_(device) {}
    int Count() const override { return device_ ? 1 : 0; }
    tDevice& At(int) override { return *device_; }

  private:
    std::unique_ptr<tDevice>& device_;
};

// Real workers running the real work cycle, with pauses that really wait
// (no recording sleep), so a long wait inside a pass meets the stop bound.
class WorkerStopTest : public test::CycleRig {
  protected:
    tDeviceLinkEnv realLink{poster, context.clock, nullptr, {}, "Port not open", "Transmitter off", 7};
    tDeviceWorkEnv realEnv{.Link = realLink, .Context = context};
    OneDevice set{device};
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
    HeadlessMainLoop loop;
};

TEST_F(WorkerStopTest, AStopEndsAnFtdiReopenInsideTheBoundAndTheDeviceGetsANewWorker) {
    tDevice& d = Ftdi(test::TextGauge());
    // The COM number changes and the cable refuses every reopen: the pass
    // would retry for about nine seconds.
    cable->setComPortNumber(12);
    cable->failNext(SimFtCall::Open, FT_DEVICE_NOT_OPENED, 1000);
    context.clock.advance(kComWatchMs + 1);
    std::atomic<int> passes{0};
    tDeviceWorkers workers(set, gate, loop, [&](tDevice& dev, int idx) {
        ++passes;
        return DeviceThreadExecute(dev, idx, realEnv);
    });
    workers.StartThread(0);
    // Closed for the reopen, and inside its retries.
    ASSERT_TRUE(WaitUntil([&] { return !d.IsOpen.load() && cable->openCount() >= 1; }));

    EXPECT_TRUE(workers.StopThread(0)) << "the worker ended within the stop bound";
    EXPECT_EQ(workers.ThreadsRunningCnt(), 0);

    // The device is not left without a worker.
    workers.StartThread(0);
    EXPECT_TRUE(d.ThreadRunning.load());
    EXPECT_EQ(workers.ThreadsRunningCnt(), 1);
    const int before = passes.load();
    EXPECT_TRUE(WaitUntil([&] { return passes.load() > before; }));
    EXPECT_TRUE(workers.StopAllThreads());
}

// Any pause of a pass (here the ANT quiet wait's step, taken repeatedly as
// a long wait would) ends when its worker is told to stop.
TEST_F(WorkerStopTest, PausesInsideAPassEndAtTheStop) {
    tDevice& d = Ftdi(test::TextGauge());
    std::atomic<bool> inLongWait{false};
    std::atomic<bool> sawStop{false};
    tDeviceWorkers workers(set, gate, loop, [&](tDevice&, int) {
        inLongWait = true;
        // Five seconds in steps, as the ANT quiet wait does.
        for (int i = 0; i < 50; ++i)
            if (!WorkerPause(realEnv, 100ms)) {
                sawStop = true;
                break;
            }
        return true;
    });
    workers.StartThread(0);
    ASSERT_TRUE(WaitUntil([&] { return inLongWait.load(); }));
    EXPECT_TRUE(workers.StopThread(0));
    EXPECT_TRUE(sawStop.load());
    EXPECT_FALSE(d.ThreadRunning.load());
}

}  // namespace
}  // namespace quorix
