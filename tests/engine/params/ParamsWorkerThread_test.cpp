// A parameter exchange run by the device's own worker thread while another
// thread (the settings dialog's) waits for it: what the waiting side sees is
// the state the dialog relies on, and the two threads share it without a
// data race (this runs under ThreadSanitizer with the core tests).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/workers/DeviceTimerThread.h"
#include "tests/engine/params/ParamsRig.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

using ParamsWorkerThread = ParamsRig;

// A command written for the worker is either still waiting, taken and
// running, or done: the waiting side reads the command slot first and the
// running action second, and once both are empty the result has been
// posted. A wait that could see both empty before the worker took the
// command would end before the exchange started.
TEST_F(ParamsWorkerThread, TakenAndDoneAreOneObservableState) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    tDevice& dev = *device;
    tDeviceTimerThread worker(
        [&](tDeviceTimerThread&) {
            DeviceThreadExecute(dev, 0, env);
            context.clock.advance(1);
        },
        0ms);
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::size_t before = Msgs(WM_DEVICEPARAMS).size();
        dev.NextAction = daGetDeviceParams;
        // The dialog's wait: the command slot first, then the running action.
        const auto end = std::chrono::steady_clock::now() + 10s;
        bool idle = false;
        while (!idle && std::chrono::steady_clock::now() < end) {
            idle = dev.NextAction.load() == daNone && dev.AktAction.load() == daNone;
            if (!idle) std::this_thread::yield();
        }
        ASSERT_TRUE(idle) << "the exchange did not end within its bound";
        ASSERT_EQ(Msgs(WM_DEVICEPARAMS).size(), before + 1) << "the wait ended before the exchange did";
    }
    worker.Terminate();
    worker.Join();
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>(kRounds, 0));
}

}  // namespace
}  // namespace quorix::test
