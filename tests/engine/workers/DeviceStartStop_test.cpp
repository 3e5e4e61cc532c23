/*
 * Checks tDeviceStartStop, which opens the devices of a set and starts their worker threads, stops
 * the threads and closes the devices, and resets them. The fixture maps two simulated Opto Duplex
 * gauges to COM5 and COM6, gives each an RS-232 device with its own port object, and adds a
 * link-less ANT device that must stay closed. The workers' pass function only counts passes, so
 * the tests see just thread counts and open states. Start must leave two threads running, stop
 * none, and a reset must take at least the reset wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/workers/DeviceStartStop.h"
#include "engine/workers/DeviceWorkers.h"
#include "engine/device/FairnessGate.h"
#include "engine/devicelinks/RS232Device.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/engine/workers/WorkerTestSupport.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Two gauges on mapped COM numbers and an ANT device that is not selected.
class DeviceStartStopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            const auto g = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
            ASSERT_TRUE(WriteComPortEntry(dataDir.path(), 5 + i, sim.slavePath(g)));
        }
        ASSERT_TRUE(LoadComPortMap(map, dataDir.path()));
        for (int i = 0; i < 2; ++i) {
            // unique_ptr keeps each link at a fixed address while the vector grows, as the devices
            // point at them.
            links.push_back(std::make_unique<tRS232_Device>(
                i, 5 + i, std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map)));
            tDevice& d = set.Add(itRS232, LinkRefOf(links.back().get()), context);
            d.RS232Device = links.back().get();
            d.SetDescription(test::Catalogue(), test::DescrIndex(itRS232, "Opto Duplex"));
        }
        set.Add(itANT_, {}, context);
    }

    test::TempDir dataDir;
    GaugeSimulator sim;
    ComPortMap map;
    test::FakeDeviceContext context;
    std::vector<std::unique_ptr<tRS232_Device>> links;
    test::VectorDeviceSet set;
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
    HeadlessMainLoop loop;
    RecordingPoster poster;
    // The real clock, since the reset wait is measured against steady_clock.
    tDeviceLinkEnv env{poster, systemClock(), &loop, {}};
    std::atomic<int> passes{0};
    tDeviceWorkers workers{set, gate, loop, [this](tDevice&, int) {
                               passes.fetch_add(1);
                               return true;
                           }};
    // Declared last, so the set, workers, env and loop it refers to are built before it.
    tDeviceStartStop startStop{set, workers, env, loop};
};

TEST_F(DeviceStartStopTest, StartOpensAndStartsWorkersStopEndsThemAndCloses) {
    startStop.StartAllDevices(1, true, true);
    EXPECT_TRUE(set.At(0).IsOpen.load());
    EXPECT_TRUE(set.At(1).IsOpen.load());
    // The ANT device has no link and stays closed.
    EXPECT_FALSE(set.At(2).IsOpen.load());
    // Only the two opened devices run threads.
    EXPECT_EQ(workers.ThreadsRunningCnt(), 2);

    startStop.StopAllDevices(true);
    EXPECT_EQ(workers.ThreadsRunningCnt(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(set.At(i).IsOpen.load());
    EXPECT_FALSE(links[0]->Comm->IsOpen());
    EXPECT_TRUE(poster.messages().empty());
}

TEST_F(DeviceStartStopTest, ResetKeepsTheDevicesClosedForTheResetWait) {
    startStop.StartAllDevices(1, false, true);
    const auto start = std::chrono::steady_clock::now();
    startStop.ResetAllDevices(1, 1, true);
    // The reset must wait at least a second before the devices are opened again.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_TRUE(set.At(0).IsOpen.load());
    // Device 0 is open again after the reset, but no worker threads are running.
    EXPECT_EQ(workers.ThreadsRunningCnt(), 0);
}

}  // namespace
}  // namespace quorix
