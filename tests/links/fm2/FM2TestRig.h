#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/fm2/FM2Transceiver.h"
#include "sim/fm2/SimFm2Transceiver.h"
#include "sim/ftdi/SimFtBus.h"

namespace quorix::test {

using namespace std::chrono_literals;

// Waits in real time, bounded, for a condition a worker brings about.
inline bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds bound = 10s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A transceiver cable on the simulated FTDI bus with the transceiver
// simulator at its far end; the program's transceiver object is made by
// start(). Time moves only when a test advances the clock.
class FM2Rig : public ::testing::Test {
  protected:
    void SetUp() override {
        FrmDiag().Diagnose = true;
        FrmDiag().takeWindowLines();
        // A fresh bus each time, so a test may run SetUp again for its next case.
        bus = std::make_unique<SimFtBus>(clock);
        poster.clear();
        log.clear();
        cable = bus->plug("FM2A0001", "ELIAS FM2 Transceiver");
        sim = SimFm2Transceiver::attach(cable);
        std::uint32_t count = 0;
        bus->listNumber(count);
    }

    void TearDown() override {
        transceiver.reset();
        ftDevice.reset();
        sim.reset();
        cable.reset();
        FrmDiag().Diagnose = false;
        FrmDiag().takeWindowLines();
    }

    tFM2Transceiver& start() {
        ftDevice = std::make_unique<tFT_Device>(*bus, 0, 100, 100);
        transceiver = std::make_shared<tFM2Transceiver>(0, *ftDevice, poster, clock, &loop);
        return *transceiver;
    }

    // Binds `id` to `channel` for device number `device`, as an opened
    // device does.
    void bind(std::size_t channel, std::int32_t device, const std::string& id,
              std::int32_t requestTimeout = 0) {
        transceiver->SetChannelAssigned(channel, true, device);
        transceiver->SetChannelPars(channel, device, 0, id, false, requestTimeout);
    }

    // The host wrote exactly `expected`, and the simulator has answered
    // every command of it (so the time an answer is due is fixed).
    bool written(const std::string& expected) {
        const auto commands = static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\r'));
        return eventually([&] { return cable->written() == expected && sim->commands().size() >= commands; });
    }
    bool idle() {
        return eventually(
            [&] { return transceiver->Th_AktAction() == tFM2Action::eaNone && transceiver->ActionReady(); });
    }
    bool running(tFM2Action action) {
        return eventually([&] { return transceiver->Th_AktAction() == action; });
    }

    // The FM2 messages seen so far.
    std::vector<WindowMessage> fm2() const { return poster.messagesOf(WM_FM2MESSAGE); }
    bool fm2Count(std::size_t n) {
        return eventually([&] { return fm2().size() >= n; });
    }

    // Collects diagnostic lines until one holds `text`.
    bool logged(const std::string& text, std::chrono::milliseconds bound = 10s) {
        return eventually(
            [&] {
                for (auto& l : FrmDiag().takeWindowLines()) log.push_back(std::move(l));
                for (const auto& l : log)
                    if (l.find(text) != std::string::npos) return true;
                return false;
            },
            bound);
    }
    bool inLog(const std::string& text) {
        for (auto& l : FrmDiag().takeWindowLines()) log.push_back(std::move(l));
        for (const auto& l : log)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    FakeClock clock;
    HeadlessMainLoop loop{clock};
    RecordingPoster poster;
    std::unique_ptr<SimFtBus> bus;
    std::shared_ptr<SimFtDevice> cable;
    std::shared_ptr<SimFm2Transceiver> sim;
    std::unique_ptr<tFT_Device> ftDevice;
    std::shared_ptr<tFM2Transceiver> transceiver;
    std::vector<std::string> log;
};

}  // namespace quorix::test
