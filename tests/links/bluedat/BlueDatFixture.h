#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/FakeClock.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/bluedat/EliasBlueDatLib.h"
#include "sim/bluedat/BlueDatSimulator.h"

namespace quorix::test {

using namespace std::chrono_literals;

inline const char* kSimFile = QUORIX_BLUEDAT_SIM_FILE;
inline const char* kPartialFile = QUORIX_BLUEDAT_PARTIAL_FILE;

// Waits (bounded, real time) until `done` holds.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The binding on the simulator library, with a fake clock for its timeouts
// and a recording poster for its messages.
class BlueDatFixture : public ::testing::Test {
  protected:
    using Lib = tEliasBlueDatLib;

    void SetUp() override { sim.Reset(); }
    void TearDown() override { lib.reset(); }

    // Builds the binding and waits for its receiver check.
    void make(const std::string& file = kSimFile) {
        lib = std::make_shared<Lib>(Lib::Setup{file, &poster, &clock, nullptr, {}});
        ASSERT_TRUE(waitForEvent(Lib::evReceiverCheck));
        ASSERT_TRUE(idle());
    }

    // A message of the binding with this WParam (and LParam, when given).
    bool waitForEvent(std::int32_t event, std::optional<std::int32_t> lParam = std::nullopt,
                      std::chrono::milliseconds bound = 5000ms) {
        return poster.waitFor(
            [&](const WindowMessage& m) {
                return m.msg == WM_BLUEDATMESSAGE && m.wParam == event && (!lParam || m.lParam == *lParam);
            },
            bound);
    }

    std::vector<WindowMessage> events(std::int32_t event) const {
        std::vector<WindowMessage> out;
        for (const auto& m : poster.messagesOf(WM_BLUEDATMESSAGE))
            if (m.wParam == event) out.push_back(m);
        return out;
    }

    // The worker has nothing to do and the simulator has delivered everything.
    bool idle() {
        return waitUntil([&] { return lib->IsNoAction(); }) && sim.WaitIdle();
    }

    // Binds `device` to `channel` with a transmitter, as an opened link would.
    void bind(int channel, std::int32_t device, const std::string& id, std::int32_t requestTimeout = 0,
              const std::string& type = "Wexelplug") {
        lib->SetChannelAssigned(channel, true, device);
        lib->SetChannelPars(channel, device, 1, id, type, false, requestTimeout);
    }

    FakeClock clock;
    RecordingPoster poster;
    sim::BlueDatSimulator sim{kSimFile};
    std::shared_ptr<Lib> lib;
};

}  // namespace quorix::test
