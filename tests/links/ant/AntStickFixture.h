#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntEventSink.h"
#include "links/ant/AntUSBStick.h"
#include "links/ant/AntUSBSticks.h"
#include "platform/ant/AntNetworkKey.h"
#include "sim/ant/AntStickSimulator.h"

namespace quorix::test {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using sim::AntStickSimulator;

// Stands in for the data module: records what the sticks hand over on the
// library thread, and can act there (as the data module does) through hooks.
class RecordingAntSink final : public AntEventSink {
  public:
    struct ChannelEvent {
        std::int32_t device;
        std::uint8_t code;
        Bytes rx;
    };
    struct ProtocolEvent {
        std::uint8_t stick;
        std::uint8_t channel;
        std::uint8_t code;
    };
    using Hook = std::function<void(const ChannelEvent&)>;

    bool ExtANTProtocolEventProcess(std::uint8_t stickIndex, std::uint8_t channel,
                                    std::uint8_t messageCode) override {
        {
            std::lock_guard lock(mutex_);
            protocol_.push_back({stickIndex, channel, messageCode});
        }
        changed_.notify_all();
        return true;
    }

    bool ExtANTChannelEventProcess(std::int32_t lstDeviceIndex, std::uint8_t eventCode,
                                   std::span<const std::uint8_t> rxBuffer) override {
        ChannelEvent event{lstDeviceIndex, eventCode, Bytes(rxBuffer.begin(), rxBuffer.end())};
        Hook hook;
        {
            std::lock_guard lock(mutex_);
            channel_.push_back(event);
            hook = hook_;
        }
        changed_.notify_all();
        if (hook) hook(event);
        return true;
    }

    void setHook(Hook hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

    // Waits until `count` recorded channel events match.
    bool waitForEvent(const std::function<bool(const ChannelEvent&)>& match, std::size_t count = 1,
                      std::chrono::milliseconds bound = 5000ms) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] {
            std::size_t n = 0;
            for (const auto& e : channel_)
                if (match(e)) ++n;
            return n >= count;
        });
    }

    std::vector<ChannelEvent> channelEvents() const {
        std::lock_guard lock(mutex_);
        return channel_;
    }
    std::vector<ProtocolEvent> protocolEvents() const {
        std::lock_guard lock(mutex_);
        return protocol_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ChannelEvent> channel_;
    std::vector<ProtocolEvent> protocol_;
    Hook hook_;
};

// A value frame of a gauge: packed BCD 45.67 (status: 2 decimals, mm).
inline AntStickSimulator::Payload valuePayload(std::uint8_t toggle = 1) {
    return {0x00, toggle, 0xDB, 0x20, 0x67, 0x45, 0x00, 0x00};
}

inline AntStickSimulator::Gauge scriptedGauge(
    std::uint16_t deviceNumber, std::deque<std::vector<AntStickSimulator::Payload>> script = {}) {
    AntStickSimulator::Gauge gauge;
    gauge.deviceNumber = deviceNumber;
    gauge.deviceType = 5;
    gauge.transmissionType = 1;
    gauge.script = std::move(script);
    return gauge;
}

class AntStickFixture : public ::testing::Test {
  protected:
    static AntNetworkKey testKey() { return *AntNetworkKey::parse("C3-5E-71-0D-9A-24-B6-F8"); }

    // The library finds the simulated sticks by path, stick number = position.
    static void useSticks(const std::vector<const AntStickSimulator*>& sticks) {
        std::string paths;
        for (const auto* s : sticks) paths += (paths.empty() ? "" : ",") + s->devicePath();
        ::setenv("QUORIX_ANT_DEVICES", paths.c_str(), 1);
    }

    tAntUSBStick::Setup setup(const Clock* clock = nullptr) {
        tAntUSBStick::Setup s;
        s.libraryFolder = QUORIX_ANT_LIBRARY_DIR;
        s.poster = &poster;
        s.clock = clock;
        s.events = &sink;
        s.networkKey = testKey();
        return s;
    }

    // How long a worker woken for something may take to get to it: well
    // under the second an idle stick worker sleeps, so that a wake-up that
    // never came shows.
    static constexpr auto kWokenBound = 300ms;

    // Waits until `done` holds or `bound` has passed; whether it holds.
    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // A stick in slot `index`, initialised and open. Its serial number comes
    // on the library's reader thread, however slowly; the stick is reported
    // open as soon as its worker is woken for it.
    tAntUSBStick* openStick(int index, const Clock* clock = nullptr) {
        tAntUSBStick* stick = AntUSBSticks.Create(index, setup(clock));
        EXPECT_TRUE(stick && stick->Init());
        if (!stick) return nullptr;
        EXPECT_TRUE(waitFor([&] { return !stick->sSerialNo().empty(); }, 5000ms)) << "no serial number came";
        EXPECT_TRUE(waitFor([&] { return stick->IsOpen(); }, kWokenBound))
            << "the serial number came but the stick is not reported open";
        return stick;
    }

    bool waitAntMessage(std::int32_t event, std::int32_t device, std::chrono::milliseconds bound = 8000ms) {
        return poster.waitFor(
            [&](const WindowMessage& m) {
                return m.msg == WM_ANTMESSAGE && m.wParam == event && m.lParam == device;
            },
            bound);
    }

    // The WM_ANTMESSAGE events posted for a device, in order.
    std::vector<std::int32_t> antEvents(std::int32_t device) const {
        std::vector<std::int32_t> out;
        for (const auto& m : poster.messagesOf(WM_ANTMESSAGE))
            if (m.lParam == device) out.push_back(m.wParam);
        return out;
    }

    void TearDown() override {
        AntUSBSticks.FreeAll();
        ::unsetenv("QUORIX_ANT_DEVICES");
    }

    RecordingPoster poster;
    RecordingAntSink sink;
};

}  // namespace quorix::test
