#pragma once

// A data module whose ANT stick is the stick simulator, reached through the
// real ANT library. What the stick posts is recorded, and its WM_ANTMESSAGE
// reaches the data module on the main loop as the main window hands it on:
// only for a device of the current set (number and generation), through the
// radio events' main-thread handler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/datamodule/TD.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntLinkEvent.h"
#include "platform/ant/AntNetworkKey.h"
#include "sim/ant/AntStickSimulator.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/support/SimulatedAntStick.h"

namespace quorix::test {

// Records every message and hands the ANT link events to `deliver` on the
// main loop, as posting to the main window does.
class MainLoopPoster final : public MessagePoster {
  public:
    explicit MainLoopPoster(MainLoop& loop) : loop_(loop) {}
    void post(WindowMessage m) override {
        recorded.post(m);
        if (m.msg == WM_ANTMESSAGE)
            loop_.post([this, m] {
                if (deliver) deliver(m);
            });
    }
    RecordingPoster recorded;
    // Main thread only.
    std::function<void(const WindowMessage&)> deliver;

  private:
    MainLoop& loop_;
};

class DataModuleRadioTest : public DataModuleTest {
  protected:
    static constexpr int kMessplatz = 2;

    void SetUp() override { ::setenv("QUORIX_ANT_DEVICES", sim.devicePath().c_str(), 1); }
    void TearDown() override {
        poster.deliver = nullptr;
        d.reset();
        ::unsetenv("QUORIX_ANT_DEVICES");
    }

    tDataModuleEnv radioEnv() {
        tDataModuleEnv e = env();
        e.poster = &poster;
        e.loop = &loop;
        e.openableCom12 = [this] { return com12; };
        e.bluetoothPorts = [] { return std::vector<int>{}; };
        e.antStickSetup = [this] { return SimulatedStickSetup(poster, loop); };
        return e;
    }

    // The data module, its stick open; its ANT messages reach it.
    TD& Make() {
        d = std::make_unique<TD>(radioEnv());
        d->SetMessplatz(kMessplatz);
        poster.deliver = [this](const WindowMessage& m) {
            if (!d) return;
            if (tDevice* device = d->Radio().DeviceOf(m)) d->Radio().HandleAntMessage(*device, m.wParam);
        };
        return *d;
    }

    static void BuildAnt(TD& td) { td.GetDevices(true, false, true, false, false, false, false); }

    // The channel number of the ANT gauge numbered `deviceNo` at this station.
    static std::uint16_t GaugeNumber(int deviceNo) {
        return static_cast<std::uint16_t>(kMessplatz * 1000 + deviceNo);
    }

    // A gauge of radio type `typeId` in range of the stick.
    void AddGauge(std::uint16_t number, std::uint8_t typeId) {
        sim::AntStickSimulator::Gauge g;
        g.deviceNumber = number;
        g.deviceType = typeId;
        g.transmissionType = 1;
        sim.addGauge(std::move(g));
    }

    // A new ANT device of the set that keeps an identity, with its version known.
    tDevice& NewAntDevice(std::uint8_t typeId) {
        EXPECT_TRUE(d->CreateNewAntDevice()) << d->LastCreateError;
        tDevice& dev = d->LstDevices.At(d->LstDevices.Count() - 1);
        dev.TypeID = typeId;
        dev.GeraeteOption = 1;
        dev.Firmware = 10;
        dev.FirmwareOk = true;
        dev.DoReadFirmware = false;
        dev.SetPars(*d);
        return dev;
    }

    // Opens the device's channel and waits until the stick reports it open.
    bool OpenChannel(tDevice& dev) {
        const std::size_t before = Opened(dev.LstDeviceIndex);
        if (!DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv())) return false;
        return loop.pumpUntil([&] { return Opened(dev.LstDeviceIndex) > before; }, std::chrono::seconds(8));
    }
    std::size_t Opened(int device) const {
        std::size_t n = 0;
        for (const auto& m : poster.recorded.messagesOf(WM_ANTMESSAGE))
            if (m.wParam == aeChannelOpened && m.lParam == device) ++n;
        return n;
    }

    sim::AntStickSimulator sim;
    HeadlessMainLoop loop{clock};
    MainLoopPoster poster{loop};
    std::vector<int> com12;
    std::unique_ptr<TD> d;
};

}  // namespace quorix::test
