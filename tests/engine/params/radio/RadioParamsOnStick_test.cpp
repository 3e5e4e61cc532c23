// A radio gauge's parameters read, written and read back for real: the
// device's work cycle runs on a worker thread, the gauge's answers come back
// through the ANT library's callback thread and the radio events, against
// the stick simulator with a parameter-aware gauge behind it. Both threads
// move the exchange's steps, so this is also what the thread checkers see.
// The identity request, whose flag the worker sets and the callback thread
// reads, runs on the same rig.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/DeviceParamsExchange.h"
#include "engine/DeviceParamsStore.h"
#include "engine/DeviceWorkEnv.h"
#include "engine/RadioEvents.h"
#include "engine/WorkCycle.h"
#include "links/AntLinkEvent.h"
#include "platform/ant/AntNetworkKey.h"
#include "sim/ant/AntStickSimulator.h"
#include "sim/paramgauge/AntParamGauge.h"
#include "tests/engine/radio/RadioTestSupport.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;
using sim::AntStickSimulator;

constexpr std::uint16_t kGaugeNo = 12011;

// Hands the parameter answers to the exchange, as the data module does.
class ParamsRadioHost final : public tRadioEventHost {
  public:
    ParamsRadioHost(tDeviceParamsExchange& exchange, tDeviceWorkEnv& env) : exchange_(exchange), env_(env) {}
    bool RfAutoDisconnect() const override { return false; }
    std::string StrErrMaxMin() const override { return {}; }
    std::string StrErrSenderOff() const override { return {}; }
    void AutoDisconnect(tDevice&) override {}
    void ResendIdWrite(tDevice&, tDeviceAction) override {}
    void HandleAntParamAnswer(tDevice& device, const tAntPayload& payload) override {
        exchange_.ReceiveAntAnswer(device, device.LstDeviceIndex, env_, payload);
    }

  private:
    tDeviceParamsExchange& exchange_;
    tDeviceWorkEnv& env_;
};

class RadioParamsOnStick : public ::testing::Test {
  protected:
    RadioParamsOnStick() { exchange.Bind(env); }

    void SetUp() override { ::setenv("QUORIX_ANT_DEVICES", simulator.devicePath().c_str(), 1); }

    void TearDown() override {
        // The worker first, then the callbacks: neither may outlive the
        // device and link they use, which go before the stick.
        StopWorker();
        events.Detach();
        set.devices.clear();
        antLinks.clear();
        sticks.FreeAll();
        ::unsetenv("QUORIX_ANT_DEVICES");
    }

    // A gauge of radio type `typeId` with the option bits `option` behind
    // the stick; `onCommand` answers what reaches it (none: it confirms
    // every message and stays silent).
    // Returns once its channel is open and the worker runs.
    tDevice& Gauge(
        std::uint8_t typeId,
        std::function<std::vector<AntStickSimulator::Payload>(const AntStickSimulator::Payload&)> onCommand,
        std::uint8_t option = 0) {
        AntStickSimulator::Gauge g;
        g.deviceNumber = kGaugeNo;
        g.deviceType = typeId;
        g.transmissionType = 1;
        g.onCommand = std::move(onCommand);
        simulator.addGauge(std::move(g));
        EXPECT_TRUE(OpenStick());

        antLinks.push_back(std::make_unique<tAntDevice>(0, 0, sticks));
        auto d = std::make_unique<tDevice>(itANT_, LinkRefOf(antLinks.back().get()), 0, 0, context);
        d->SetDescription(context.Catalogue(), DescrIndex(itANT_, "RF"));
        d->TypeID = typeId;
        d->Firmware = 10;
        d->DoReadFirmware = false;
        d->GeraeteOption = option;  // bit 0: the gauge keeps an identity
        d->SetPars(context);
        d->NewCreated = false;
        d->IsOpen = true;
        d->OldSek = context.clock.nowMs() / 2000;
        d->LastFunkConnectTick = context.clock.nowMs();
        set.devices.push_back(std::move(d));
        device = set.devices.back().get();
        events.Attach(set, kGeneration);
        antLinks.back()->SetWasPaired(true);
        antLinks.back()->StartOpenChannel(kGaugeNo, typeId, 1, false, 39, 4.0);
        EXPECT_TRUE(poster.waitFor(
            [](const WindowMessage& m) { return m.msg == WM_ANTMESSAGE && m.wParam == aeChannelOpened; },
            8000ms));
        StartWorker();
        return *device;
    }

    tAntUSBStick* OpenStick() {
        tAntUSBStick::Setup s;
        s.libraryFolder = QUORIX_ANT_LIBRARY_DIR;
        s.poster = &poster;
        s.events = &events;
        s.networkKey = *AntNetworkKey::parse("C3-5E-71-0D-9A-24-B6-F8");
        tAntUSBStick* stick = sticks.Create(0, s);
        if (stick == nullptr || !stick->Init()) return nullptr;
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!stick->IsOpen() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        return stick->IsOpen() ? stick : nullptr;
    }

    void StartWorker() {
        worker = std::thread([this] {
            while (!stop.load()) {
                DeviceThreadExecute(*device, 0, env);
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    void StopWorker() {
        stop = true;
        if (worker.joinable()) worker.join();
    }

    // Gives the worker `action` and waits (bounded) for the WM_DEVICEPARAMS
    // it ends with; the clock moves on by `stepMs` while it waits, so that
    // answer waits can run out. None: no result came.
    std::optional<std::int32_t> Run(tDeviceAction action, std::uint64_t stepMs = 0) {
        const std::size_t before = poster.messagesOf(WM_DEVICEPARAMS).size();
        device->NextAction = action;
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            const auto results = poster.messagesOf(WM_DEVICEPARAMS);
            if (results.size() > before) {
                // The action is back at daNone once the result is out.
                while (device->AktAction.load() != daNone && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(1ms);
                return results.back().wParam;
            }
            if (stepMs != 0) context.clock.advance(stepMs);
            std::this_thread::sleep_for(2ms);
        }
        return std::nullopt;
    }

    static constexpr std::uint64_t kGeneration = 3;

    FakeDeviceContext context;
    RecordingPoster poster;
    HeadlessMainLoop loop{context.clock};
    tDeviceLinkEnv link{poster, context.clock, nullptr, {}};
    tDeviceWorkEnv env{.Link = link, .Context = context};
    tDeviceParamsStore store;
    tDeviceParamsExchange exchange{store};
    ParamsRadioHost host{exchange, env};
    // What the gauges' hooks use lives longer than the simulator thread
    // that calls them.
    AntParamGauge gauge;
    std::mutex hookMutex;
    int answersLeft = 0;
    std::atomic<int> idAsked{0};
    AntStickSimulator simulator;
    tAntUSBSticks sticks;
    tRadioEvents events{poster, context.clock, loop, host, context};
    std::vector<std::unique_ptr<tAntDevice>> antLinks;
    VectorDeviceSet set;
    tDevice* device = nullptr;
    std::atomic<bool> stop{false};
    std::thread worker;
};

// The command letters of the parameter messages a gauge received.
std::string Letters(const std::vector<AntParamGauge::Message>& messages) {
    std::string out;
    for (const auto& m : messages) out += static_cast<char>(m[2]);
    return out;
}

TEST_F(RadioParamsOnStick, AReadAWriteAndTheReadBackRunOverTheStick) {
    Gauge(11, [this](const AntStickSimulator::Payload& p) { return gauge.answerOnAir(p); });

    ASSERT_EQ(Run(daGetDeviceParams), 0);
    EXPECT_EQ(Letters(gauge.received()), "UPXWPXWPXWKOGBHl");
    rDeviceParams p = store.Images().DeviceParams;
    EXPECT_EQ(p.PresetTol[0].Preset, "12.500");
    EXPECT_EQ(p.PresetTol[2].Tol0, "-0.020");
    EXPECT_EQ(p.PresetTol[2].Tol1, "0.020");
    EXPECT_EQ(p.SperrBytes, "12345");
    EXPECT_EQ(p.Faktor, "1.5000");
    EXPECT_EQ(p.Direction, '+');
    EXPECT_EQ(store.ReadFrom(), 0);

    p.PresetTol[0].Preset = "-12.345";
    p.PresetTol[2].Tol1 = "0.05";
    p.Direction = '-';
    store.SetDeviceParams(p);
    const std::size_t readMessages = gauge.received().size();
    ASSERT_EQ(Run(daSetDeviceParams), 2);
    const auto all = gauge.received();
    EXPECT_EQ(Letters({all.begin() + static_cast<std::ptrdiff_t>(readMessages), all.end()}), "PYZH");
    EXPECT_EQ(gauge.set(0).Preset, (std::array<std::uint8_t, 5>{0xB4, 0x45, 0x23, 0x01, 0x00}));
    EXPECT_EQ(gauge.set(2).Tol1, (std::array<std::uint8_t, 5>{0x24, 0x05, 0x00, 0x00, 0x00}));
    EXPECT_EQ(store.Images().AdDataError, 0);

    ASSERT_EQ(Run(daGetDeviceParams), 0);
    const rDeviceParams back = store.Images().DeviceParams;
    EXPECT_EQ(back.PresetTol[0].Preset, "-12.345");
    EXPECT_EQ(back.PresetTol[2].Tol0, "-0.020");
    EXPECT_EQ(back.PresetTol[2].Tol1, "0.05");
    EXPECT_EQ(back.Direction, '-');
    EXPECT_EQ(store.Images().DeviceParamsOld.PresetTol[0].Preset, "-12.345");
}

// The gauge confirms every message but stops answering after `answered`
// parameter messages: the worker's repeats and its last try race with the
// callback thread's confirmations and answers.
struct SilentCase {
    const char* name;
    int answered;
    std::int32_t expected;  // 1: no answer at all, 3: the transfer broke off
    const char* letters;    // what reached the gauge
};

class SilentRadioGauge : public RadioParamsOnStick, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentRadioGauge, EndsTheReadAfterThreeTries) {
    const SilentCase& c = GetParam();
    answersLeft = c.answered;
    Gauge(11, [this](const AntStickSimulator::Payload& p) -> std::vector<AntStickSimulator::Payload> {
        std::lock_guard lock(hookMutex);
        auto answers = gauge.answerOnAir(p);
        if (p[2] == 0) return answers;
        if (answersLeft == 0) return {};
        --answersLeft;
        return answers;
    });
    EXPECT_EQ(Run(daGetDeviceParams, 50), c.expected);
    EXPECT_EQ(Letters(gauge.received()), c.letters);
    EXPECT_EQ(device->ANT_TryCount, 0);
    // Nothing was read, so nothing may be written on the strength of it.
    EXPECT_EQ(store.ReadFrom(), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentRadioGauge,
                         ::testing::Values(SilentCase{"SilentFromTheStart", 0, 1, "UUU"},
                                           SilentCase{"SilentAfterTwoAnswers", 2, 3, "UPXXX"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The worker asks for the identity; the answer comes back on the callback
// thread, which must see the request as sent.
TEST_F(RadioParamsOnStick, TheIdentityAnswerIsTakenOnTheCallbackThread) {
    tDevice& d = Gauge(
        11,
        [this](const AntStickSimulator::Payload& p) -> std::vector<AntStickSimulator::Payload> {
            if (p[2] != 'I') return {};
            ++idAsked;
            // Part number 12345, serial number 678.
            return {{0x39, 0x30, 0x00, 0x00, 0xA6, 0x02, 0x00, 0x00}};
        },
        1);
    ASSERT_NE(d.CanId(), ciNone);
    d.NextAction = daGetId;
    ASSERT_TRUE(poster.waitFor(
        [](const WindowMessage& m) { return m.msg == WM_REFRESHID && m.wParam == 0 && m.lParam == 0; },
        8000ms));
    EXPECT_EQ(idAsked.load(), 1) << "answered at the first request";
    EXPECT_EQ(d.IdTeileNr, 12345u);
    EXPECT_EQ(d.IdSerienNr, 678u);
}

}  // namespace
}  // namespace quorix::test
