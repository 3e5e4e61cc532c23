// The radio overview the main window's control timer draws its radio symbol
// from (DataModuleEngine::Radio), over a real data module: ANT gauges on the
// stick simulator, FM2 gauges behind a simulated transceiver.
#include <gtest/gtest.h>

#include <QToolButton>
#include <chrono>
#include <filesystem>

#include "engine/device/Device.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/engine/datamodule/radio/DataModuleRadioFixture.h"
#include "tests/support/SimulatedAntStick.h"
#include "tests/support/StationFolders.h"
#include "tests/support/StationMainWindow.h"
#include "ui/app/DataModuleEngine.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/QtMainLoop.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

class DataModuleEngineRadio : public DataModuleRadioTest {
  protected:
    void TearDown() override {
        poster.deliver = nullptr;
        engine.reset();
        DataModuleRadioTest::TearDown();
    }

    // The data module as the window has it; ANT link events reach it as the
    // window hands them on.
    DataModuleEngine& MakeEngine() {
        tDataModuleEnv e = radioEnv();
        e.ftBus = &bus;
        engine = std::make_unique<DataModuleEngine>(e);
        engine->Data().SetMessplatz(kMessplatz);
        poster.deliver = [this](const WindowMessage& m) {
            if (engine && engine->Data().Radio().DeviceOf(m) != nullptr)
                engine->HandleAntMessage(m.lParam, m.wParam);
        };
        return *engine;
    }

    // A new ANT gauge of the engine's data module, its version known.
    tDevice& NewAnt(std::uint8_t typeId) {
        TD& td = engine->Data();
        EXPECT_TRUE(td.CreateNewAntDevice()) << td.LastCreateError;
        tDevice& dev = td.LstDevices.At(td.LstDevices.Count() - 1);
        dev.TypeID = typeId;
        dev.DoReadFirmware = false;
        return dev;
    }

    struct Expected {
        bool anyRadio;
        bool allReached;
        bool trying;
    };
    static void ExpectRadio(const RadioOverview& r, Expected e) {
        EXPECT_EQ(r.anyRadio, e.anyRadio);
        EXPECT_EQ(r.allReached, e.allReached);
        EXPECT_EQ(r.trying, e.trying);
    }

    SimFtBus bus{clock};
    std::unique_ptr<DataModuleEngine> engine;
};

// An open ANT gauge is a radio device: reached while it answers, and the
// symbol blinks ("trying") while its link has used up its tries without an
// answer, from the open until the first answer and again after three failed
// transfers. A closed one is none.
TEST_F(DataModuleEngineRadio, AnOpenAntGaugeIsReachedWhileItAnswers) {
    const std::uint16_t number = GaugeNumber(1);
    AddGauge(number, 4);
    DataModuleEngine& e = MakeEngine();
    TD& td = e.Data();
    td.GetDevices(true, false, true, false, false, false, false);
    ExpectRadio(e.Radio(), {false, false, false});

    tDevice& dev = NewAnt(4);
    ExpectRadio(e.Radio(), {false, false, false});

    ASSERT_TRUE(DeviceOpen(dev, td.Messplatz(), false, td.LinkEnv()));
    ExpectRadio(e.Radio(), {true, false, true});

    // The worker's link check: a transfer the gauge confirms.
    tAntDevice& link = *dev.AntDevice_;
    ASSERT_TRUE(loop.pumpUntil([&] { return Opened(0) > 0; }, 8s));
    link.SendNullBytes();
    ASSERT_TRUE(loop.pumpUntil([&] { return link.IsConnected.load(); }, 8s));
    ExpectRadio(e.Radio(), {true, true, false});

    // The gauge goes deaf: after three failed transfers the link is down.
    sim.failNextAcks(number, 100000);
    link.SendNullBytes();
    ASSERT_TRUE(loop.pumpUntil([&] { return !link.IsConnected.load(); }, 8s));
    ExpectRadio(e.Radio(), {true, false, true});

    DeviceClose(dev, true, td.LinkEnv());
    ExpectRadio(e.Radio(), {false, false, false});
}

// Every FM2 gauge is a radio device, reached while its last value is younger
// than its request timeout; an FM2 gauge never blinks the symbol.
TEST_F(DataModuleEngineRadio, AnFm2GaugeIsReachedWhileItsLastValueIsFresh) {
    bus.plug("FT000002", "ELIAS FM2");
    DataModuleEngine& e = MakeEngine();
    TD& td = e.Data();
    td.GetDevices(true, true, false, false, true, false, false);
    ASSERT_EQ(td.LstFM2Transceivers.size(), 1u);
    ASSERT_TRUE(loop.pumpUntil([&] { return td.LstFM2Transceivers[0]->IsOpen(); }, 8s));
    ASSERT_TRUE(td.CreateNewFM2Device());
    tDevice& fm2 = td.LstDevices.At(td.LstDevices.Count() - 1);
    fm2.RequestTimeout = 30;

    fm2.FM2Device->LastValTick = clock.nowMs();
    ExpectRadio(e.Radio(), {true, true, false});
    clock.advance(30'000);
    ExpectRadio(e.Radio(), {true, true, false});
    clock.advance(1);
    ExpectRadio(e.Radio(), {true, false, false});
}

// The main window's radio button over the real data module: once an ANT
// gauge is connected, the control timer keeps the button on, so the next
// click switches radio off.
TEST(MainWindowRadioButton, SwitchesRadioOffAgainWhileAnAntGaugeIsOpen) {
    StationFolders station;
    sim::AntStickSimulator sim;
    ::setenv("QUORIX_ANT_DEVICES", sim.devicePath().c_str(), 1);
    struct UnsetOnExit {
        ~UnsetOnExit() { ::unsetenv("QUORIX_ANT_DEVICES"); }
    } unsetOnExit;
    QtMainLoop loop;
    StationMainWindow program(loop, station.dir.path(), station.dataDir(), [&](MessagePoster& poster) {
        tDataModuleEnv env = station.env(&poster, &loop);
        env.openableCom12 = [] { return std::vector<int>{}; };
        env.antStickSetup = [&] { return SimulatedStickSetup(poster, loop); };
        return env;
    });
    TFrmQuorixMain& window = program.window;
    program.start(false);
    DataModuleEngine* engine = program.engine;
    ASSERT_NE(engine, nullptr);
    TD& td = engine->Data();
    ASSERT_NE(AntUSBSticks.Get(0), nullptr);
    td.SetMessplatz(2);
    ASSERT_TRUE(td.CreateNewAntDevice()) << td.LastCreateError;
    tDevice& dev = td.LstDevices.At(td.LstDevices.Count() - 1);
    dev.TypeID = 4;
    sim::AntStickSimulator::Gauge gauge;
    gauge.deviceNumber = static_cast<std::uint16_t>(2000 + dev.ANT_DeviceNo_);
    gauge.deviceType = 4;
    gauge.transmissionType = 1;
    sim.addGauge(gauge);

    window.controlTimerTick();
    ASSERT_EQ(window.ImgIntfTypeTag, 0);
    window.ImgIntfType->click();
    EXPECT_TRUE(td.RfOpenSelected);
    // What connecting the selected radio gauges does for this one.
    ASSERT_TRUE(DeviceOpen(dev, td.Messplatz(), false, td.LinkEnv()));
    td.StartThread(dev.LstDeviceIndex);
    ASSERT_TRUE(loop.pumpUntil([&] { return dev.AntDevice_->IsConnected.load(); }, 8s));

    window.controlTimerTick();
    EXPECT_EQ(window.ImgIntfTypeTag, 3) << "an open, connected gauge: radio on, all reached";
    window.ImgIntfType->click();
    EXPECT_FALSE(td.RfOpenSelected) << "the second click switches radio off";

    window.lifecycle().endSession();
}

}  // namespace
}  // namespace quorix::test
