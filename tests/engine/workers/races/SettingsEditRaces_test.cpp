// The settings a dialog edits on a running device, edited by this thread the
// way the main thread does while the device's real worker runs its request
// timer, interprets the answers and writes the gauge's identity numbers.
// Under ThreadSanitizer a setting the worker reads without synchronisation
// is a report.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/cycle/RequestSender.h"
#include "engine/cycle/WorkCycle.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/workers/DeviceWorkers.h"
#include "links/ftdi/FtDevice.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/engine/workers/WorkerTestSupport.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Value requests among what the program wrote to the cable.
int Requests(const std::string& written) {
    int n = 0;
    for (std::size_t pos = written.find("?\r"); pos != std::string::npos; pos = written.find("?\r", pos + 1))
        if (pos == 0 || written[pos - 1] == '\r') ++n;
    return n;
}

class SettingsEditRaces : public ::testing::Test, protected test::WorkerTestEnv {
  protected:
    void SetUp() override { BindRequestSender(env); }
};

TEST_F(SettingsEditRaces, TheMainThreadEditsWhileTheWorkerRunsTheTimer) {
    SimFtBus bus{systemClock()};
    auto peer = std::make_shared<SimFtScriptedPeer>();
    peer->on("?\r", "12.5\r");
    peer->on("T 000000001\r", "T 000000001\r");
    peer->on("S 00000002\r", "S 00000002\r");
    auto cable = bus.plug("FT1", "Opto Duplex");
    cable->setPeer(peer);
    std::uint32_t count = 0;
    bus.listNumber(count);
    tFT_Device ft(bus, 0, 4096, 4096, [](std::chrono::milliseconds) {});

    tDevice& d = set.Add(itFTD2USB, LinkRefOf(&ft), context);
    d.FTDevice_ = &ft;
    d.SetDescription(test::Catalogue(), test::DescrIndex(itFTD2USB, "Opto Duplex"));
    // A gauge whose identity numbers can be written (the TS form).
    tDeviceDescr descr(*d.DeviceDescr);
    descr.Data.DeviceId = 15;
    descr.Data.DoReset = false;
    descr.Data.AnforderCTS = false;
    d.DeviceDescr = &descr;
    d.NewCreated = false;
    d.Binding(dfAnforder) = {affTimerOrButton, 1, {}};
    d.AnforderTicksTimer = 20;
    d.MwZielAppl = zaText;
    d.TimerAnforderActive = true;
    ASSERT_TRUE(DeviceOpen(d, 1, false, link));
    d.NextAction = daNone;

    tDeviceWorkers workers(set, gate, loop,
                           [this](tDevice& dev, int idx) { return DeviceWorkerPass(dev, idx, env); });
    workers.StartAllThreads();
    // The dialog's edits, over and over, until the worker has sent timer
    // requests and written both numbers with values set here.
    const auto until = std::chrono::steady_clock::now() + 10s;
    std::uint32_t round = 0;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < until) {
        ++round;
        d.AnforderTicksTimer = 20 + round % 3;
        d.RequestTimeout = static_cast<int>(1 + round % 2);
        d.MwZielAppl = round % 2 ? zaText : zaNone;
        d.Binding(dfAnforder) = {affTimerOrButton, static_cast<int>(1 + round % 16), {}};
        d.Binding(dfStartStop).Fkt = round % 2 ? affKeyb : affNone;
        d.MaxMinAnforder = round % 2 == 0;
        d.TypeID = static_cast<std::uint8_t>(1 + round % 13);
        d.NewIdTeileNr = 1;
        d.NewIdSerienNr = 2;
        const std::string got = cable->written();
        const bool teileNr = got.find("T 000000001") != std::string::npos;
        const bool serNr = got.find("S 00000002") != std::string::npos;
        if (Requests(got) >= 2 && !serNr) {
            // Asked only when the worker is idle, as the dialog's buttons do.
            tDeviceAction none = daNone;
            d.NextAction.compare_exchange_strong(none, teileNr ? daSetSerNr : daSetTeileNr);
        }
        done = Requests(got) >= 5 && teileNr && serNr;
        std::this_thread::sleep_for(100us);
    }
    EXPECT_TRUE(workers.StopAllThreads());
    workers.JoinAll();
    EXPECT_TRUE(done) << "written: " << cable->written();
    DeviceClose(d, false, link);
}

}  // namespace
}  // namespace quorix
