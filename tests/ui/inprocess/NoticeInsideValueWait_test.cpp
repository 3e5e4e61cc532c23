// A notice the operator asks for while a value waits for the spreadsheet:
// the real data module, the main window and the device list window with the
// program's own message boxes, a simulated gauge on a pseudo-terminal and a
// spreadsheet application that does not answer. The notice shows without a
// loop of its own, so the value's wait keeps its bound.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/device/Device.h"
#include "foundation/MessageBoxes.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "tests/support/StoppedOffice.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/runtime/WaitGate.h"
#include "ui/widgets/QtMessageBoxes.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr int kRequestKey = 1;

// The message box on screen that runs no loop of its own.
QMessageBox* shownNotice() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !box->isModal()) return box;
    return nullptr;
}

class NoticeInsideValueWaitTest : public ::testing::Test {
  protected:
    NoticeInsideValueWaitTest() {
        station.addGauge("Opto Duplex", "12.5");
        spreadsheet.setWait(&spreadsheetWait);
    }
    ~NoticeInsideValueWaitTest() override { office->stop(false); }

    tDataModuleEnv Env(MessagePoster* poster) {
        tDataModuleEnv env = station.env(poster, &loop);
        env.spreadsheet = &spreadsheet;
        return env;
    }

    // The gauge at COM1 bound to the request key, its values going to a workbook.
    void SetUpStation() {
        station.saveStation(Env(nullptr), "Opto Duplex", "Bore gauge", [this](TD& d, tDevice& g) {
            g.Binding(dfAnforder) = {affKeyb, kRequestKey, {}};
            g.MwZielAppl = zaExcel;
            g.MwXlsZielVorlageSlct = false;
            g.MwXlsZielFile = station.dataDir() + "values.xls";
            d.XlsGlobSlct = false;
        });
    }

    void StartProgram() {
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

    test::PtyStation station;
    std::shared_ptr<StoppedOffice> office = std::make_shared<StoppedOffice>();
    QtMainLoop loop;
    // Outlive the window, as in the program.
    SpreadsheetWaitPump spreadsheetWait;
    ThreadedSpreadsheetHost spreadsheet{office,
                                        ThreadedSpreadsheetOptions{.callBound = 1500ms, .stopBound = 100ms}};
    QtMessageBoxes boxes;
    std::unique_ptr<test::StationMainWindow> program;
    TFrmMainBig* list = nullptr;
};

// "? → liesmich.txt" with no readme there, while the value waits: the notice
// that says so is still open, unanswered, when the call is given up at its
// bound.
TEST_F(NoticeInsideValueWaitTest, TheReadmeNoticeLeavesTheValuesCallItsBound) {
    SetUpStation();
    StartProgram();
    ASSERT_NE(program->engine, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(program->engine->DeviceCount(), 1);
    ASSERT_TRUE(program->openAndQuiet(program->engine->Data().LstDevices.At(0)));
    office->stop(true);

    bool askedInside = false;
    bool givenUp = false;
    bool noticeOpenThen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!askedInside && spreadsheet.callPending() && WaitGate::main().waiting()) {
            askedInside = true;
            list->findChild<QAction*>(QStringLiteral("MItLiesmich"))->trigger();
        }
        if (askedInside && !givenUp && spreadsheet.stuck()) {
            givenUp = true;
            noticeOpenThen = shownNotice() != nullptr;
        }
    });
    watch.start(5);
    // Should the notice wait for the operator after all, the test's person
    // answers it late, long after the call's bound.
    QTimer latePerson;
    QObject::connect(&latePerson, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    latePerson.start(10000);
    program->pressRequestKey(kRequestKey);

    // The test's own loop stands for the program's top level.
    ASSERT_TRUE(QTest::qWaitFor([&] { return givenUp; }, 30000));
    EXPECT_TRUE(askedInside);
    EXPECT_TRUE(noticeOpenThen) << "the value's call waited for the notice's OK";
    if (QMessageBox* notice = shownNotice()) {
        EXPECT_TRUE(notice->text().contains(QStringLiteral("Liesmich.txt"))) << notice->text().toStdString();
        notice->button(QMessageBox::Ok)->click();
    }
    office->stop(false);
}

}  // namespace
}  // namespace quorix
