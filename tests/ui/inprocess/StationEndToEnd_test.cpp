#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/valuetext/ValueScan.h"
#include "foundation/Clock.h"
#include "foundation/CodePage.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "ui/app/DataModuleEngine.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/widgets/LedLamp.h"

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
    StationEndToEndTest() { gauge = station.addGauge("Opto Duplex", "12.5"); }

    std::string dataDir() const { return station.dataDir(); }
    std::string textFile() const { return dataDir() + "values.txt"; }

    tDataModuleEnv Env(MessagePoster* poster) { return station.env(poster, &loop); }

    // The operator's set-up, kept in the station file.
    void SetUpStation(const std::string& cable = "Opto Duplex", const std::string& deviceType = {},
                      const std::function<void(TD&, tDevice&)>& adjust = {}) {
        station.saveStation(Env(nullptr), cable, "Bore gauge", [&](TD& d, tDevice& g) {
            if (!deviceType.empty()) g.DeviceType.Set(deviceType);
            g.MwZielAppl = zaText;
            g.MwTxtZielFile = "values.txt";
            g.Binding(dfAnforder) = {affKeyb, kRequestKey, {}};
            if (adjust) adjust(d, g);
        });
    }

    // The main window over the station, its data module made with `env`.
    std::unique_ptr<test::StationMainWindow> StartWindow(
        const std::function<void(tDataModuleEnv&)>& env = {}) {
        auto w = std::make_unique<test::StationMainWindow>(loop, station.dir.path(), dataDir(),
                                                           [this, env](MessagePoster& poster) {
                                                               tDataModuleEnv e = Env(&poster);
                                                               if (env) env(e);
                                                               return e;
                                                           });
        w->start();
        return w;
    }

    test::PtyStation station;
    GaugeSimulator& sim = station.sim;
    std::size_t gauge = 0;
    QtMainLoop loop;
};

TEST_F(StationEndToEndTest, ARequestKeyBringsTheGaugesValueToTheWindowAndTheTextFile) {
    SetUpStation();

    const auto program = StartWindow();
    TFrmQuorixMain& window = program->window;
    DataModuleEngine* engine = program->engine;
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->DeviceCount(), 1);
    tDevice& g = engine->Data().LstDevices.At(0);
    EXPECT_EQ(g.DeviceName, "Bore gauge");
    EXPECT_EQ(g.MwZielAppl, zaText);
    ASSERT_TRUE(program->openAndQuiet(g));

    // The key as the keyboard hook reports it.
    program->pressRequestKey(kRequestKey);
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
    gauge = station.addGauge("K73xxvasti", "A 12:34:56 dms");
    SetUpStation("K73xxvasti", std::string(kDeviceTypeK7305));

    const auto program = StartWindow();
    TFrmQuorixMain& window = program->window;
    DataModuleEngine* engine = program->engine;
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->DeviceCount(), 1);
    tDevice& g = engine->Data().LstDevices.At(0);
    ASSERT_TRUE(program->openAndQuiet(g));

    program->pressRequestKey(kRequestKey);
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

    const auto program = StartWindow([&](tDataModuleEnv& env) { env.spreadsheet = &office; });
    TFrmQuorixMain& window = program->window;
    DataModuleEngine* engine = program->engine;
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->DeviceCount(), 1);
    tDevice& g = engine->Data().LstDevices.At(0);
    ASSERT_EQ(g.MwZielAppl, zaExcel);
    ASSERT_TRUE(program->openAndQuiet(g));

    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    const auto request = [&] { program->pressRequestKey(kRequestKey); };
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
