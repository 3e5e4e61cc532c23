#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/cycle/WorkCycle.h"
#include "engine/device/Device.h"
#include "engine/dispatch/RequestTriggers.h"
#include "engine/valuetext/ValueScan.h"
#include "foundation/Clock.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/serial/ComPortMap.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/foundation/TempDir.h"
#include "ui/app/DataModuleEngine.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/widgets/LedLamp.h"
#include "ui/widgets/TFrmDiag.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr int kRequestKey = 1;  // the first request key

// A station as an operator sets it up: one gauge at COM1 (a simulated gauge
// on a pseudo-terminal), bound to a request key, its values going to a text
// file of the data folder. The station file is written by a first run of the
// data module and read by the program's start steps.
class StationEndToEndTest : public ::testing::Test {
  protected:
    StationEndToEndTest() {
        test::writeBytes(dir.file("Personal"), "");
        std::filesystem::create_directories(dataDir());
        std::filesystem::create_directories(programDir());
        gauge = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
        sim.setValue(gauge, "12.5");
        savedMap = ComPortMap::global().entries();
        ComPortMap::global().reset();
        EXPECT_TRUE(WriteComPortEntry(dataDir(), 1, sim.slavePath(gauge)));
    }
    ~StationEndToEndTest() override {
        ComPortMap::global().reset();
        for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
    }

    std::string dataDir() const { return dir.path() + "/data/"; }
    std::string programDir() const { return dir.path() + "/program/"; }
    std::string textFile() const { return dataDir() + "values.txt"; }

    tDataModuleEnv Env(MessagePoster* poster) {
        tDataModuleEnv env;
        env.clock = &systemClock();
        env.programDir = programDir();
        env.dataDir = dataDir();
        env.exeBaseName = "QuorixProf";
        env.iniName = dataDir() + "QuorixProf.INI";
        env.poster = poster;
        env.loop = &loop;
        env.bluetoothPorts = [] { return std::vector<int>{}; };
        return env;
    }

    // The operator's set-up, kept in the station file.
    void SetUpStation(const std::string& cable = "Opto Duplex", const std::string& deviceType = {},
                      const std::function<void(TD&, tDevice&)>& adjust = {}) {
        DataModuleEngine engine(Env(nullptr));
        TD& d = engine.Data();
        d.GetDevices(true, false, false, false, false, false, false);
        ASSERT_EQ(d.LstDevices.Count(), 1);
        tDevice& g = d.LstDevices.At(0);
        g.SetDescription(d.Catalogue(), d.Catalogue().FindIndex(itRS232, cable));
        g.DeviceDescription = cable;
        if (!deviceType.empty()) g.DeviceType.Set(deviceType);
        g.DeviceName = "Bore gauge";
        g.MwZielAppl = zaText;
        g.MwTxtZielFile = "values.txt";
        g.Binding(dfAnforder) = {affKeyb, kRequestKey, {}};
        if (adjust) adjust(d, g);
        ASSERT_TRUE(d.SaveQzcToIni(false));
    }

    test::TempDir dir;
    GaugeSimulator sim;
    std::size_t gauge = 0;
    std::map<int, std::string> savedMap;
    QtMainLoop loop;
};

TEST_F(StationEndToEndTest, ARequestKeyBringsTheGaugesValueToTheWindowAndTheTextFile) {
    SetUpStation();

    DiagLog log(systemClock(), [this] { return dataDir(); });
    TFrmDiag diag;
    TFrmQuorixMain* windowPtr = nullptr;
    DataModuleEngine* engine = nullptr;
    TFrmQuorixMain window(
        loop, log,
        [&]() -> std::unique_ptr<StartupEngine> {
            auto e = std::make_unique<DataModuleEngine>(Env(&windowPtr->poster()));
            engine = e.get();
            return e;
        },
        [] { return std::make_unique<DataModuleDeviceList>(); });
    windowPtr = &window;
    window.setDiagWindow(&diag);
    window.formCreate(parseCommandLine(std::vector<std::string>{"NOHOOK"}),
                      {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")}, {});
    window.show();
    // The start steps, driven by hand rather than by the one-second timer.
    for (int i = 0; i < 5; ++i) window.lifecycle().startTimerTick();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->DeviceCount(), 1);
    tDevice& g = engine->Data().LstDevices.At(0);
    EXPECT_EQ(g.DeviceName, "Bore gauge");
    EXPECT_EQ(g.MwZielAppl, zaText);
    ASSERT_TRUE(loop.pumpUntil([&] { return g.IsOpen.load(); }, 5000ms));
    // A new device drops the answers of its first moments (a gauge may still
    // send what it had queued); the operator's key comes after them.
    const std::uint64_t quietEnd = g.CreateStartTick + kNewDeviceQuietMs + 50;
    loop.pumpUntil([&] { return systemClock().nowMs() > quietEnd; }, 5000ms);

    // The key as the keyboard hook reports it.
    window.poster().post(WM_WINKEY, TasteToScanCode(kRequestKey), 0, {}, engine->DeviceSetGeneration());
    ASSERT_TRUE(
        loop.pumpUntil([&] { return test::readBytes(textFile()).find("\r\n") != std::string::npos; }, 8000ms))
        << "requests taken: " << sim.requestCount(gauge) << " window: " << window.PnlMw->text().toStdString()
        << " error: " << g.GetErrorTxt() << " value: " << g.ActMesswertStr
        << " received: " << sim.received(gauge);
    EXPECT_EQ(sim.requestCount(gauge), 1u);
    EXPECT_EQ(test::readBytes(textFile()), "12.5\r\n");
    EXPECT_NE(window.PnlMw->text().toStdString().find("12.5"), std::string::npos)
        << window.PnlMw->text().toStdString();

    window.lifecycle().endSession();
}

// An amplifier's angle goes from its answer through the real data module into
// the window: the engine's value text is UTF-8 and the window shows it as it
// stands, with no second code-page conversion ("12Â°34'56\"").
TEST_F(StationEndToEndTest, AnAngleReachesTheWindowWithItsDegreeSign) {
    gauge = sim.addGauge(*GaugeProfile::byName("K73xxvasti"));
    sim.setValue(gauge, "A 12:34:56 dms");
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 1, sim.slavePath(gauge)));
    SetUpStation("K73xxvasti", std::string(kDeviceTypeK7305));

    DiagLog log(systemClock(), [this] { return dataDir(); });
    TFrmDiag diag;
    TFrmQuorixMain* windowPtr = nullptr;
    DataModuleEngine* engine = nullptr;
    TFrmQuorixMain window(
        loop, log,
        [&]() -> std::unique_ptr<StartupEngine> {
            auto e = std::make_unique<DataModuleEngine>(Env(&windowPtr->poster()));
            engine = e.get();
            return e;
        },
        [] { return std::make_unique<DataModuleDeviceList>(); });
    windowPtr = &window;
    window.setDiagWindow(&diag);
    window.formCreate(parseCommandLine(std::vector<std::string>{"NOHOOK"}),
                      {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")}, {});
    window.show();
    for (int i = 0; i < 5; ++i) window.lifecycle().startTimerTick();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->DeviceCount(), 1);
    tDevice& g = engine->Data().LstDevices.At(0);
    ASSERT_TRUE(loop.pumpUntil([&] { return g.IsOpen.load(); }, 5000ms));
    const std::uint64_t quietEnd = g.CreateStartTick + kNewDeviceQuietMs + 50;
    loop.pumpUntil([&] { return systemClock().nowMs() > quietEnd; }, 5000ms);

    window.poster().post(WM_WINKEY, TasteToScanCode(kRequestKey), 0, {}, engine->DeviceSetGeneration());
    const QString angle = QString::fromUtf8(
        "12\u00B0"
        "34'56\" ");
    ASSERT_TRUE(loop.pumpUntil([&] { return window.PnlMw->text().contains(QStringLiteral("34")); }, 8000ms))
        << "requests taken: " << sim.requestCount(gauge) << " received: " << sim.received(gauge)
        << " error: " << g.GetErrorTxt();
    EXPECT_EQ(window.PnlMw->text(), angle) << window.PnlMw->text().toStdString();

    window.lifecycle().endSession();
}

// A value the spreadsheet does not take (its workbook file does not exist)
// stays a failure in the main window, which the operator watches while
// working in the spreadsheet: the error text beside the value and a red lamp,
// also after the lamp's return to lime a second later. The next value that
// is delivered ends it.
TEST_F(StationEndToEndTest, AValueTheSpreadsheetDidNotTakeStaysAFailureInTheMainWindow) {
    FakeSpreadsheet office;
    SetUpStation("Opto Duplex", {}, [&](TD& d, tDevice& g) {
        g.MwZielAppl = zaExcel;
        g.MwXlsZielVorlageSlct = false;
        g.MwXlsZielFile = dataDir() + "missing.xls";
        d.XlsGlobSlct = false;
    });

    DiagLog log(systemClock(), [this] { return dataDir(); });
    TFrmDiag diag;
    TFrmQuorixMain* windowPtr = nullptr;
    DataModuleEngine* engine = nullptr;
    TFrmQuorixMain window(
        loop, log,
        [&]() -> std::unique_ptr<StartupEngine> {
            tDataModuleEnv env = Env(&windowPtr->poster());
            env.spreadsheet = &office;
            auto e = std::make_unique<DataModuleEngine>(env);
            engine = e.get();
            return e;
        },
        [] { return std::make_unique<DataModuleDeviceList>(); });
    windowPtr = &window;
    window.setDiagWindow(&diag);
    window.formCreate(parseCommandLine(std::vector<std::string>{"NOHOOK"}),
                      {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")}, {});
    window.show();
    for (int i = 0; i < 5; ++i) window.lifecycle().startTimerTick();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->DeviceCount(), 1);
    tDevice& g = engine->Data().LstDevices.At(0);
    ASSERT_EQ(g.MwZielAppl, zaExcel);
    ASSERT_TRUE(loop.pumpUntil([&] { return g.IsOpen.load(); }, 5000ms));
    const std::uint64_t quietEnd = g.CreateStartTick + kNewDeviceQuietMs + 50;
    loop.pumpUntil([&] { return systemClock().nowMs() > quietEnd; }, 5000ms);

    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    const auto request = [&] {
        window.poster().post(WM_WINKEY, TasteToScanCode(kRequestKey), 0, {}, engine->DeviceSetGeneration());
    };
    request();
    ASSERT_TRUE(loop.pumpUntil([&] { return window.PnlMw->text().contains(QStringLiteral("12.5")); }, 8000ms))
        << "requests taken: " << sim.requestCount(gauge) << " error: " << g.GetErrorTxt();
    ASSERT_TRUE(loop.pumpUntil([&] { return !g.GetErrorTxt().empty(); }, 2000ms));
    const QString error = QString::fromStdString(g.GetErrorTxt());
    // Past the lamp's return to lime.
    loop.pumpFor(1500ms);
    EXPECT_EQ(window.LedMw->color(), red);
    EXPECT_TRUE(window.LblDev->text().contains(error)) << window.LblDev->text().toStdString();

    // The target becomes a text file: the next value is delivered.
    g.MwZielAppl = zaText;
    request();
    ASSERT_TRUE(loop.pumpUntil([&] { return test::readBytes(textFile()).find("\r\n") != std::string::npos; },
                               8000ms));
    loop.pumpFor(200ms);
    EXPECT_EQ(window.LedMw->color(), green);
    EXPECT_EQ(window.LblDev->text(), QStringLiteral("Bore gauge"));

    window.lifecycle().endSession();
}

// The session's end keeps the running station in the temporary station file;
// the data module's own end, which clears the set again, leaves it so.
TEST_F(StationEndToEndTest, TheEndOfTheProgramKeepsTheStationInItsTemporaryFile) {
    SetUpStation();
    std::string tmpFile;
    {
        DataModuleEngine engine(Env(nullptr));
        engine.ApplySwitches(parseCommandLine(std::vector<std::string>{"NOHOOK"}));
        tmpFile = engine.Data().TmpQzcFileName();
        DataModuleDeviceList list;
        list.GetDevices();
        ASSERT_EQ(engine.DeviceCount(), 1);
        engine.EndSession();
    }
    const std::string kept = test::readBytes(tmpFile);
    EXPECT_NE(kept.find(utf8ToUtf16le("[COM_1]")), std::string::npos);
    EXPECT_NE(kept.find(utf8ToUtf16le("Bore gauge")), std::string::npos);
}

}  // namespace
}  // namespace quorix
