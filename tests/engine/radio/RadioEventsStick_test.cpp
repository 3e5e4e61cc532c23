// The radio events behind a real ANT stick: the ANT library against the
// stick simulator calls back on its own thread into the devices; and a
// callback thread that keeps calling while the main thread rebuilds the set.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "links/ant/AntLinkEvent.h"
#include "platform/ant/AntNetworkKey.h"
#include "sim/ant/AntStickSimulator.h"
#include "tests/engine/radio/RadioTestSupport.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;
using sim::AntStickSimulator;

constexpr std::uint16_t kGauge = 12005;

class RadioOnStick : public RadioRig {
  protected:
    void SetUp() override {
        RadioRig::SetUp();
        ::setenv("QUORIX_ANT_DEVICES", simulator.devicePath().c_str(), 1);
    }
    void TearDown() override {
        // Detached first: the library's thread no longer reaches the devices
        // and links, which go before the stick they use.
        RadioRig::TearDown();
        ::unsetenv("QUORIX_ANT_DEVICES");
    }

    tAntUSBStick* OpenStick() { return OpenSimulatedStick(sticks, QUORIX_ANT_LIBRARY_DIR, poster, events); }

    AntStickSimulator simulator;
};

TEST_F(RadioOnStick, RequestedValueReachesTheAnswerQueueFromTheLibraryThread) {
    AntStickSimulator::Gauge gauge;
    gauge.deviceNumber = kGauge;
    gauge.deviceType = 5;
    gauge.transmissionType = 1;
    // The BCD example: -45.67 in.
    gauge.script = {{AntStickSimulator::Payload{0x00, 0x01, 0xDB, 0xA8, 0x67, 0x45, 0x00, 0x00}}};
    simulator.addGauge(gauge);
    ASSERT_TRUE(OpenStick());
    tDevice& d = AddAntDevice(4);
    d.DoReadFirmware = false;
    Attach();
    tAntDevice& link = *d.AntDevice_;
    link.StartOpenChannel(kGauge, 5, 1, false, 39, 4.0);
    ASSERT_TRUE(poster.waitFor(
        [](const WindowMessage& m) { return m.msg == WM_ANTMESSAGE && m.wParam == aeChannelOpened; },
        8000ms));

    link.GetNewVal = true;
    link.SendAnforder(1);
    ASSERT_TRUE(
        poster.waitFor([](const WindowMessage& m) { return m.msg == WM_NEWMW && m.lParam == 0; }, 8000ms));
    ASSERT_TRUE(
        poster.waitFor([](const WindowMessage& m) { return m.msg == WM_FUNKSYM && m.wParam == 2; }, 8000ms));
    // Type 4 inch gauges show up to 99.99.
    EXPECT_EQ(Queue(d), (std::vector<tAntwort>{{"-45.67", kAntwortLastPart}}));
    EXPECT_TRUE(link.IsConnected);
    EXPECT_FALSE(link.GetNewVal);
    EXPECT_EQ(poster.messagesOf(WM_NEWMW).at(0).generation, kGeneration);
    loop.runPending();
    EXPECT_EQ(d.ValueFormat.Get().Decimals, 2);
    EXPECT_EQ(d.ValueFormat.Get().ValUnit, vuInch);
}

// A callback thread keeps delivering events while the main thread detaches,
// frees and rebuilds the devices and links, then attaches the new set.
TEST_F(RadioOnStick, CallbacksDuringRebuildsNeverReachAFreedDevice) {
    MakeIdleStick();
    auto build = [&] {
        for (int i = 0; i < 4; ++i) AddAntDevice(1, i);
    };
    build();
    Attach();
    host.autoDisconnect = true;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread library([&] {
        std::uint8_t toggle = 0;
        while (!stop.load()) {
            const int device = calls.load() % 6 - 1;  // -1 .. 4: some outside the set
            tAntPayload p = BcdFrame(toggle ^= 1);
            if (calls.load() % 7 == 0) p = {0, 0, 'V', 3, 1, 0, 0, 0};
            if (calls.load() % 11 == 0) p = {0, 0, kAntGoesOff, 0, 0, 0, 0, 0};
            const auto rx = Rx(p);
            events.ExtANTChannelEventProcess(device, aceRxAcknowledged, rx);
            events.ExtANTChannelEventProcess(device,
                                             calls.load() % 2 ? aceTransferTxCompleted : aceTransferTxFailed, rx);
            calls.fetch_add(1);
        }
    });
    for (int rebuild = 0; rebuild < 30; ++rebuild) {
        const int before = calls.load();
        while (calls.load() < before + 20) std::this_thread::yield();
        events.Detach();
        set.devices.clear();
        antLinks.clear();
        loop.runPending();  // hand-overs of the old set find nothing
        build();
        events.Attach(set, kGeneration + static_cast<std::uint64_t>(rebuild));
        loop.runPending();
    }
    stop = true;
    library.join();
    events.Detach();
    loop.runPending();
    EXPECT_GT(calls.load(), 600);
    EXPECT_FALSE(poster.messagesOf(WM_NEWMW).empty());
}

}  // namespace
}  // namespace quorix::test
