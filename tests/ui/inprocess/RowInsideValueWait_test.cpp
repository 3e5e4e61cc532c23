// The device list row of a gauge whose value waits for a spreadsheet
// application that does not answer: the real data module, the main window
// and the device list window, a simulated gauge on a pseudo-terminal and an
// office stopped at the connection. The row says that it waits (not "OK",
// which the gauge's answer reports meanwhile) until the value is written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "engine/device/Device.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "tests/support/StoppedOffice.h"
#include "ui/devicelist/DeviceRowWidgets.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/widgets/LedLamp.h"
#include "ui/widgets/QtMessageBoxes.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr int kRequestKey = 1;
// The waiting text without a language chosen: the source text.
const QString kWaiting = QStringLiteral("Warte auf die Tabellenkalkulation …");

class RowInsideValueWaitTest : public ::testing::Test {
  protected:
    RowInsideValueWaitTest() {
        station.addGauge("Opto Duplex", "12.5");
        spreadsheet.setWait(&spreadsheetWait);
    }
    ~RowInsideValueWaitTest() override { office->stop(false); }

    tDataModuleEnv Env(MessagePoster* poster) {
        tDataModuleEnv env = station.env(poster, &loop);
        env.spreadsheet = &spreadsheet;
        return env;
    }

    // The gauge at COM1 bound to the request key, its values going to a
    // workbook file in the data folder.
    void StartProgram() {
        const std::string book = station.dataDir() + "values.xls";
        std::ofstream(book) << "x";
        station.saveStation(Env(nullptr), "Opto Duplex", "Bore gauge", [book](TD& d, tDevice& g) {
            g.Binding(dfAnforder) = {affKeyb, kRequestKey, {}};
            g.MwZielAppl = zaExcel;
            g.MwXlsZielVorlageSlct = false;
            g.MwXlsZielFile = book;
            // Down column B of the sheet a workbook the office did not know
            // before opens with.
            g.MwXlsZielColRowSlct = true;
            g.MwXlsZielCycleCnt = 1;
            g.MwXlsZielCycle[0] = rMwXlsZielCycle{"Sheet1", 2, 5, 9, 2, zsEnd};
            g.MwXlsZielActCycle = 0;
            g.MwXlsZielActColRow = 2;
            g.MwXlsZielActRowCol = 5;
            d.XlsGlobSlct = false;
        });
        program = std::make_unique<test::StationMainWindow>(
            loop, station.dir.path(), station.dataDir(),
            [this](MessagePoster& poster) { return Env(&poster); },
            [this]() -> std::unique_ptr<DeviceListWindow> {
                auto w = std::make_unique<TFrmMainBig>();
                w->setMessageBoxes(&boxes);
                w->FormCreate();
                list = w.get();
                return w;
            });
        program->window.setMessageBoxes(boxes);
        program->window.setSpreadsheetWait(spreadsheetWait);
        program->start();
    }

    const tPnlViewDevice& Row() const { return *list->LstViewDevices().at(0); }

    test::PtyStation station;
    std::shared_ptr<StoppedOffice> office = std::make_shared<StoppedOffice>();
    QtMainLoop loop;
    // Outlive the window, as in the program.
    SpreadsheetWaitPump spreadsheetWait;
    ThreadedSpreadsheetHost spreadsheet{office,
                                        ThreadedSpreadsheetOptions{.callBound = 20s, .stopBound = 100ms}};
    QtMessageBoxes boxes;
    std::unique_ptr<test::StationMainWindow> program;
    TFrmMainBig* list = nullptr;
};

TEST_F(RowInsideValueWaitTest, TheRowSaysItWaitsUntilTheValueIsWritten) {
    StartProgram();
    ASSERT_NE(program->engine, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(program->engine->DeviceCount(), 1);
    ASSERT_TRUE(program->openAndQuiet(program->engine->Data().LstDevices.At(0)));
    office->stop(true);

    // What the row shows while the main window says it waits, from a moment
    // after the wait was shown (the gauge's answer has been handled by then)
    // until the office goes on.
    std::set<QString> shownWhileWaiting;
    bool flashingWhileWaiting = true;
    int ticksWaiting = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!spreadsheetWait.waiting()) return;
        shownWhileWaiting.insert(Row().LblState->text());
        flashingWhileWaiting = flashingWhileWaiting && Row().LedErrState->isFlashing();
        if (++ticksWaiting == 40) office->stop(false);
    });
    watch.start(10);
    program->pressRequestKey(kRequestKey);

    // The test's own loop stands for the program's top level.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticksWaiting >= 40 && !spreadsheetWait.waiting(); }, 20000));
    watch.stop();
    EXPECT_EQ(shownWhileWaiting, std::set<QString>{kWaiting});
    EXPECT_TRUE(flashingWhileWaiting);
    // Written: the row says so.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row().LblState->text() == QStringLiteral("OK"); }, 5000))
        << Row().LblState->text().toStdString();
    EXPECT_TRUE(StoppedOffice::holdsValue(spreadsheet, "values.xls", 12.5))
        << program->engine->Data().LstDevices.At(0).GetErrorTxt();
}

}  // namespace
}  // namespace quorix
