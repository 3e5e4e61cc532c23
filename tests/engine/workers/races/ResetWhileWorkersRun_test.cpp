// Resetting the device set closes and reopens every link while the device
// workers go on running. A worker in the middle of a pass is reading its port
// at that moment; the close must not pull the port out from under it. Under
// ThreadSanitizer a close racing a pass's port access is a report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/workers/DeviceStartStop.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/DeviceWorkers.h"
#include "engine/devicelinks/RS232Device.h"
#include "engine/cycle/RequestSender.h"
#include "engine/cycle/WorkCycle.h"
#include "foundation/Clock.h"
#include "links/ftdi/FtDevice.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/ftdi/SimFtBus.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/engine/workers/WorkerTestSupport.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Two serial gauges on pseudo-terminals and one gauge on a simulated FTDI
// cable, each run by a real worker doing the real work cycle.
class ResetWhileWorkersRun : public ::testing::Test, protected test::WorkerTestEnv {
  protected:
    void SetUp() override {
        BindRequestSender(env);
        for (int i = 0; i < 2; ++i) {
            const auto g = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
            map.set(1 + i, sim.slavePath(g));
            serial.push_back(std::make_unique<tRS232_Device>(
                i, 1 + i, std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map)));
            tDevice& d = set.Add(itRS232, LinkRefOf(serial.back().get()), context);
            d.RS232Device = serial.back().get();
            d.SetDescription(test::Catalogue(), test::DescrIndex(itRS232, "Opto Duplex"));
            d.NewCreated = false;
        }
        const int ftGauge = test::DescrIndex(itFTD2USB, "946TAu");
        ASSERT_GT(ftGauge, 0);
        cable = bus.plug("FT1", "946TAu");
        std::uint32_t count = 0;
        bus.listNumber(count);
        ft = std::make_unique<tFT_Device>(bus, 0, 4096, 4096, [](std::chrono::milliseconds) {});
        tDevice& d = set.Add(itFTD2USB, LinkRefOf(ft.get()), context);
        d.FTDevice_ = ft.get();
        d.SetDescription(test::Catalogue(), ftGauge);
        d.NewCreated = false;
    }

    void TearDown() override {
        Unstick();
        workers.JoinAll();
        for (int i = 0; i < set.Count(); ++i) DeviceClose(set.At(i), false, link);
    }

    // The real work cycle, except for the device `stuck`: its pass stays
    // until Unstick (a pass caught in a long FTDI reopen).
    tPassWait Pass(tDevice& d, int idx) {
        if (idx != stuck.load()) return DeviceWorkerPass(d, idx, env);
        std::unique_lock lock(stuckMutex);
        stuckEntered = true;
        stuckChanged.notify_all();
        stuckChanged.wait_for(lock, 20s, [this] { return unstuck; });
        return false;
    }

    void Unstick() {
        {
            std::lock_guard lock(stuckMutex);
            unstuck = true;
        }
        stuckChanged.notify_all();
    }

    bool WaitStuck() {
        std::unique_lock lock(stuckMutex);
        return stuckChanged.wait_for(lock, 10s, [this] { return stuckEntered; });
    }

    std::atomic<int> stuck{-1};
    std::mutex stuckMutex;
    std::condition_variable stuckChanged;
    bool stuckEntered = false;  // under stuckMutex
    bool unstuck = false;       // under stuckMutex

    GaugeSimulator sim;
    ComPortMap map;
    std::vector<std::unique_ptr<tRS232_Device>> serial;
    SimFtBus bus{systemClock()};
    std::shared_ptr<SimFtDevice> cable;
    std::unique_ptr<tFT_Device> ft;
    // Declared after the links and gauges: the workers end before those go.
    tDeviceWorkers workers{set, gate, loop, [this](tDevice& d, int idx) { return Pass(d, idx); }};
    tDeviceStartStop startStop{set, workers, link, loop};
};

TEST_F(ResetWhileWorkersRun, ResetsLeaveTheWorkersRunningOnReopenedLinks) {
    startStop.StartAllDevices(1, true, true);
    ASSERT_EQ(workers.ThreadsRunningCnt(), 3);
    for (int round = 0; round < 3; ++round) {
        // The workers are in their passes, reading the ports.
        loop.pumpFor(50ms);
        startStop.ResetAllDevices(1, 0, true);
        for (int i = 0; i < set.Count(); ++i) EXPECT_TRUE(set.At(i).IsOpen.load()) << "device " << i;
        EXPECT_EQ(workers.ThreadsRunningCnt(), 3);
    }
    for (const auto& s : serial) EXPECT_TRUE(s->Comm->IsOpen());
}

// A worker that does not leave its pass within the wait keeps its link: the
// reset leaves that device as it is and resets the others.
TEST_F(ResetWhileWorkersRun, ALinkWhoseWorkerStaysInItsPassIsLeftOpen) {
    stuck.store(0);
    // A close clears it: the stuck device's link must not see one.
    set.At(0).IdReaded = true;
    startStop.StartAllDevices(1, true, true);
    ASSERT_TRUE(WaitStuck());
    startStop.ResetAllDevices(1, 0, true);
    for (int i = 0; i < set.Count(); ++i) EXPECT_TRUE(set.At(i).IsOpen.load()) << "device " << i;
    EXPECT_TRUE(set.At(0).IdReaded);
    EXPECT_TRUE(serial[0]->Comm->IsOpen());
    EXPECT_EQ(workers.ThreadsRunningCnt(), 3);
}

}  // namespace
}  // namespace quorix
