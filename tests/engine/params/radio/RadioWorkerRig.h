#pragma once

// A radio gauge behind the stick simulator, reached through the real ANT
// library (its callback thread) and the radio events, with the device's work
// cycle running on a worker thread of its own and the parameter exchange
// bound as the data module binds it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/cycle/WorkCycle.h"
#include "engine/params/DeviceParamsExchange.h"
#include "engine/params/DeviceParamsStore.h"
#include "engine/radio/RadioEvents.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "links/ant/AntLinkEvent.h"
#include "platform/ant/AntNetworkKey.h"
#include "sim/ant/AntStickSimulator.h"
#include "sim/paramgauge/AntParamGauge.h"
#include "tests/engine/radio/RadioTestSupport.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix::test {

using namespace std::chrono_literals;
using sim::AntStickSimulator;

inline constexpr std::uint16_t kGaugeNo = 12011;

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

class RadioWorkerRig : public ::testing::Test {
  protected:
    RadioWorkerRig() { exchange.Bind(env); }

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

    tAntUSBStick* OpenStick() { return OpenSimulatedStick(sticks, QUORIX_ANT_LIBRARY_DIR, poster, events); }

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

    // Waits (bounded) until more than `count` messages `msg` were posted.
    bool WaitForMore(std::uint32_t msg, std::size_t count) {
        return WaitUntil([&] { return poster.messagesOf(msg).size() > count; }, 8s);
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

}  // namespace quorix::test
