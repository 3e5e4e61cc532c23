#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/cycle/RequestSender.h"
#include "engine/cycle/WorkCycle.h"
#include "engine/device/FairnessGate.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/devicelinks/RS232Device.h"
#include "engine/workers/DeviceTimerThread.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/WindowMessages.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/engine/workers/WorkerTestSupport.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

using test::WaitUntil;

// A gauge of the simulator at COM1 reached through a link of its own, as a
// USB serial adapter is through /dev/serial/by-id: pulling the gauge takes
// its pseudo-terminal away, plugging it in again makes a new one behind the
// same link. Its device is run by a real worker on the real clock.
class SerialLineLoss : public ::testing::Test, protected test::WorkerTestEnv {
  protected:
    void SetUp() override {
        BindRequestSender(env);
        dir = std::filesystem::temp_directory_path() / ("quorix-lineloss-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        link = dir / "gauge";
        plug();
        map.set(1, link.string());
        port = std::make_unique<tRS232_Device>(
            0, 1, std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map));
        tDevice& d = set.Add(itRS232, LinkRefOf(port.get()), context);
        d.RS232Device = port.get();
        d.SetDescription(test::Catalogue(), test::DescrIndex(itRS232, "Opto Duplex"));
        d.NewCreated = false;
        ASSERT_TRUE(DeviceOpen(d, 1, false, link_env()));
    }

    void TearDown() override {
        workers.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    tDeviceLinkEnv& link_env() { return WorkerTestEnv::link; }
    tDevice& device() { return set.At(0); }

    // A new gauge behind the link, put in place once the gauge is ready.
    void plug() {
        gauge = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
        const auto fresh = dir / "gauge.new";
        std::filesystem::remove(fresh);
        std::filesystem::create_symlink(sim.slavePath(gauge), fresh);
        std::filesystem::rename(fresh, link);
    }

    void startWorker() {
        workers = std::make_unique<tDeviceWorkers>(
            set, gate, loop, [this](tDevice& d, int idx) { return DeviceWorkerPass(d, idx, env); });
        workers->StartAllThreads();
    }

    // A request as the request key gives it: into the mailbox, the worker woken.
    void request() {
        device().NextAction = daAnforder1;
        device().WorkerWake.Notify();
    }

    // Waits for the next answer the worker queues and takes it.
    std::string nextAnswer() {
        if (!WaitUntil([&] { return !device().LstAntworten.Empty(); })) return "(none)";
        const auto a = device().LstAntworten.Oldest();
        device().LstAntworten.RemoveOldest();
        return a ? a->Text : "(none)";
    }

    bool errorPosted(std::int32_t number) {
        return poster.waitFor(
            [number](const WindowMessage& m) { return m.msg == WM_ERRORMSG && m.wParam == number; }, 10s);
    }

    GaugeSimulator sim;
    std::size_t gauge = 0;
    std::filesystem::path dir;
    std::filesystem::path link;
    ComPortMap map;
    std::unique_ptr<tRS232_Device> port;
    std::unique_ptr<tDeviceWorkers> workers;
};

TEST_F(SerialLineLoss, APulledGaugeCostsNothingAndItsFirstRequestAfterThePlugGetsAValue) {
    sim.setValue(gauge, "12.5");
    startWorker();
    request();
    EXPECT_NE(nextAnswer().find("12.5"), std::string::npos);

    // Pulled: the line hangs up and its link goes, as udev removes it.
    std::filesystem::remove(link);
    sim.hangUp(gauge);
    // The row is told at once: the port is not open while the gauge is away.
    ASSERT_TRUE(errorPosted(kErrPortNotOpen));
    EXPECT_EQ(device().GetErrorTxt(), "Port not open");
    EXPECT_TRUE(device().IsOpen.load()) << "the device stays open for the rest of the program";

    // While it is gone the worker wakes only for the slow retry: a few
    // passes per attempt to open the port again, never a spinning loop.
    const TComm& comm = *port->Comm;
    const tDeviceTimerThread& worker = *device().Thread_;
    const std::uint64_t attempts = comm.OpenAttempts();
    const std::uint64_t passes = worker.Passes();
    ASSERT_TRUE(WaitUntil([&] { return comm.OpenAttempts() >= attempts + 2; }, 10s))
        << "the worker does not try to open the port again";
    const std::uint64_t tries = comm.OpenAttempts() - attempts;
    EXPECT_LE(worker.Passes() - passes, 2 * tries + 2);

    // A request while it is gone is reported, not lost.
    request();
    EXPECT_EQ(nextAnswer(), "no data");

    // Plugged in again: the next request gets its value, with no rebuild and
    // no reopen from outside; the row is told the gauge is back.
    poster.clear();
    plug();
    sim.setValue(gauge, "7.25");
    request();
    EXPECT_NE(nextAnswer().find("7.25"), std::string::npos);
    EXPECT_TRUE(errorPosted(0));
    EXPECT_EQ(sim.requestCount(gauge), 1u);
}

}  // namespace
}  // namespace quorix
