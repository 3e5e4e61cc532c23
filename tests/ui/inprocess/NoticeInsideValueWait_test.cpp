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

#include "foundation/MessageBoxes.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/support/StoppedOffice.h"
#include "tests/ui/inprocess/SpreadsheetStation.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// The message box on screen that runs no loop of its own.
QMessageBox* shownNotice() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !box->isModal()) return box;
    return nullptr;
}

class NoticeInsideValueWaitTest : public test::SpreadsheetStation<StoppedOffice> {
  protected:
    NoticeInsideValueWaitTest()
        : SpreadsheetStation(ThreadedSpreadsheetOptions{.callBound = 1500ms, .stopBound = 100ms}) {}
    ~NoticeInsideValueWaitTest() override { office->stop(false); }
};

// "? → liesmich.txt" with no readme there, while the value waits: the notice
// that says so is still open, unanswered, when the call is given up at its
// bound.
TEST_F(NoticeInsideValueWaitTest, TheReadmeNoticeLeavesTheValuesCallItsBound) {
    SaveStation([this](tDevice& g) {
        g.MwXlsZielVorlageSlct = false;
        g.MwXlsZielFile = station.dataDir() + "values.xls";
    });
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ExpectGaugeRunning());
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
    program->pressRequestKey(test::kSpreadsheetStationKey);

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
