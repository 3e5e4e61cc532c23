// The device list row of a gauge whose value waits for a spreadsheet
// application that does not answer: the real data module, the main window
// and the device list window, a simulated gauge on a pseudo-terminal and an
// office stopped at the connection. The row says that it waits (not "OK",
// which the gauge's answer reports meanwhile) until the value is written.
// A gauge whose workbook is gone after a restart names, while its value
// waits for the office, the cell of the new workbook the value goes to;
// before that value only the office knows the cell, and the row says "next
// free cell". After a skip the row names the cell the walk moved to, and a
// value for which no free cell is left is told as not written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/support/StoppedOffice.h"
#include "tests/ui/inprocess/SpreadsheetStation.h"
#include "ui/runtime/WaitGate.h"
#include "ui/widgets/LedLamp.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// The waiting text without a language chosen: the source text.
const QString kWaiting = QStringLiteral("Warte auf die Tabellenkalkulation …");

class RowInsideValueWaitTest : public test::SpreadsheetStation<StoppedOffice> {
  protected:
    RowInsideValueWaitTest()
        : SpreadsheetStation(ThreadedSpreadsheetOptions{.callBound = 20s, .stopBound = 100ms}) {}
    ~RowInsideValueWaitTest() override { office->stop(false); }

    // Values to a workbook file in the data folder, down column B of the
    // sheet a workbook the office did not know before opens with.
    void StartProgram() {
        const std::string book = station.dataDir() + "values.xls";
        std::ofstream(book) << "x";
        SaveStation([book](tDevice& g) {
            g.MwXlsZielVorlageSlct = false;
            g.MwXlsZielFile = book;
            g.MwXlsZielColRowSlct = true;
            g.MwXlsZielCycleCnt = 1;
            g.MwXlsZielCycle[0] = rMwXlsZielCycle{"Sheet1", 2, 5, 9, 2, zsEnd};
            g.MwXlsZielActCycle = 0;
            g.MwXlsZielActColRow = 2;
            g.MwXlsZielActRowCol = 5;
        });
        SpreadsheetStation::StartProgram();
    }
};

TEST_F(RowInsideValueWaitTest, TheRowSaysItWaitsUntilTheValueIsWritten) {
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ExpectGaugeRunning());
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
    program->pressRequestKey(test::kSpreadsheetStationKey);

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

// A workbook template, on disk and in the office, whose sheet holds
// `column` in column B from row 2 down (an empty entry leaves its cell
// empty).
void AddTemplate(FakeSpreadsheet& office, const std::string& pattern,
                 const std::vector<std::string>& column) {
    std::ofstream(pattern) << "x";
    FakeSheetContent sheet{"Tabelle1", {}};
    for (std::size_t i = 0; i < column.size(); ++i)
        if (!column[i].empty()) sheet.cells[CellPos{2 + static_cast<int>(i), 2}].value = column[i];
    office.addFile(pattern, {sheet});
}

// The cell a row names as the target of the next value.
std::string NamedCellOf(const tPnlViewDevice& row) {
    const std::string dest = row.LblDest->text().toStdString();
    return dest.substr(dest.rfind('/') + 1);
}

// A template gauge whose walk the station file kept at B7 of a workbook
// the office no longer holds (the office was ended while the program was
// not running). Its next value goes to a new workbook from the template;
// the office stops answering at chosen calls of that value.
struct GoneBookStall {
    FakeSpreadsheetFault at;
    // The cell the row names while the office does not answer there.
    const char* named;
};

struct GoneBookCase {
    const char* name;
    // What the template holds in the gauge's column (row 2 down).
    std::vector<std::string> templateColumn;
    std::vector<GoneBookStall> stalls;
    // The cell written, and the one the row names afterwards.
    const char* written;
    const char* nextCell;
};

void PrintTo(const GoneBookCase& c, std::ostream* os) {
    *os << c.name;
}

const GoneBookCase kGoneBookCases[] = {
    // The new workbook is being made: its first cell takes the value.
    {"new_workbook_being_made", {}, {{FakeSpreadsheetFault::Open, "B,2"}}, "Tabelle1 R2C2=12.5", "B,3"},
    // Cells the template fills are left alone: once the new workbook shows
    // them, the row names the cell below them.
    {"template_cells_skipped",
     {"Soll", "10"},
     {{FakeSpreadsheetFault::Open, "B,2"}, {FakeSpreadsheetFault::Write, "B,4"}},
     "Tabelle1 R4C2=12.5",
     "B,5"},
};

class RowOfGoneWorkbookTest
    : public test::SpreadsheetStation<FakeSpreadsheet, ::testing::TestWithParam<GoneBookCase>> {
  protected:
    RowOfGoneWorkbookTest() : SpreadsheetStation(ThreadedSpreadsheetOptions{.callBound = 20s}) {}
    ~RowOfGoneWorkbookTest() override { office->release(); }

    void StartProgram(const std::vector<std::string>& templateColumn) {
        const std::string pattern = station.dataDir() + "Pruefung.xlt";
        AddTemplate(*office, pattern, templateColumn);
        SaveStation([pattern](tDevice& g) {
            g.MwXlsZielVorlageSlct = true;
            g.MwXlsZielVorlage = pattern;
            g.MwXlsZielColRowSlct = true;
            g.MwXlsZielCycleCnt = 1;
            g.MwXlsZielCycle[0] = rMwXlsZielCycle{"Tabelle1", 2, 2, 20, 2, zsEnd};
            // The walk of the last session, in a workbook of its own.
            g.MwXlsZielActCycle = 0;
            g.MwXlsZielActColRow = 2;
            g.MwXlsZielActRowCol = 7;
            g.ExcelBookIdS = "Quorix45000123456789";
            g.LastXlsVorlageSlct = true;
            g.LastXlsVorlage = pattern;
        });
        SpreadsheetStation::StartProgram();
    }

    std::string NamedCell() const { return NamedCellOf(Row()); }
};

TEST_P(RowOfGoneWorkbookTest, WhileTheValueWaitsTheRowNamesTheCellOfTheNewWorkbook) {
    const GoneBookCase& c = GetParam();
    StartProgram(c.templateColumn);
    ASSERT_NO_FATAL_FAILURE(ExpectGaugeRunning());
    // Before the value only the office knows that the workbook is gone (or
    // which of its cells were filled since): the row names no cell of the
    // walk kept from the last session.
    EXPECT_EQ(NamedCell(), "nächste freie Zelle");

    // The cells the row names at each stop of the office, in order.
    std::vector<std::set<std::string>> named(c.stalls.size());
    std::size_t stop = 0;
    int ticks = 0;
    office->stallNext(c.stalls[0].at);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stop >= c.stalls.size() || !spreadsheetWait.waiting() || !office->stalling()) return;
        named[stop].insert(NamedCell());
        if (++ticks < 30) return;
        // The next call can only start once this handler has returned.
        office->release();
        ticks = 0;
        if (++stop < c.stalls.size()) office->stallNext(c.stalls[stop].at);
    });
    watch.start(10);
    program->pressRequestKey(test::kSpreadsheetStationKey);

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stop == c.stalls.size() && !spreadsheetWait.waiting(); }, 20000));
    watch.stop();
    for (std::size_t i = 0; i < c.stalls.size(); ++i)
        EXPECT_EQ(named[i], std::set<std::string>{c.stalls[i].named}) << "stop " << i;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !office->cellsWritten().empty(); }, 5000));
    EXPECT_EQ(office->cellsWritten(), std::vector<std::string>{c.written})
        << program->engine->Data().LstDevices.At(0).GetErrorTxt();
    EXPECT_TRUE(QTest::qWaitFor([&] { return NamedCell() == c.nextCell; }, 5000)) << NamedCell();
}

INSTANTIATE_TEST_SUITE_P(Cases, RowOfGoneWorkbookTest, ::testing::ValuesIn(kGoneBookCases),
                         ::testing::PrintToStringParamName());

// The skip key of the gauge.
constexpr int kSkipKey = 3;
// Request keys closer together than this are taken for one (the hook's
// repeat rule).
constexpr std::uint64_t kKeyGapMs = 150;

// A template gauge down column B, rows 2 to 4, whose walk has not begun:
// its values go to a new workbook from the template. The skip key skips its
// next cell.
class TemplateWalkRowTest : public test::SpreadsheetStation<FakeSpreadsheet> {
  protected:
    TemplateWalkRowTest() : SpreadsheetStation(ThreadedSpreadsheetOptions{.callBound = 20s}) {}

    // `templateColumn`: what the template holds in column B from row 2 down.
    void StartProgram(const std::vector<std::string>& templateColumn) {
        const std::string pattern = station.dataDir() + "Pruefung.xlt";
        AddTemplate(*office, pattern, templateColumn);
        SaveStation([pattern](tDevice& g) {
            g.Binding(dfSkip) = {affKeyb, kSkipKey, {}};
            g.MwXlsZielVorlageSlct = true;
            g.MwXlsZielVorlage = pattern;
            g.MwXlsZielColRowSlct = true;
            g.MwXlsZielCycleCnt = 1;
            g.MwXlsZielCycle[0] = rMwXlsZielCycle{"Tabelle1", 2, 2, 4, 2, zsEnd};
            g.MwXlsZielActCycle = 0;
            g.MwXlsZielActColRow = 2;
            g.MwXlsZielActRowCol = 2;
        });
        SpreadsheetStation::StartProgram();
    }

    std::string NamedCell() const { return NamedCellOf(Row()); }
    void Press(int key) {
        while (systemClock().nowMs() <= lastKey_ + kKeyGapMs) QTest::qWait(10);
        lastKey_ = systemClock().nowMs();
        program->pressRequestKey(key);
    }
    // `writes` cells written, and nothing left waiting for the office.
    bool Settled(std::size_t writes) {
        return office->cellsWritten().size() >= writes && !spreadsheet.callPending() &&
               !WaitGate::main().waiting();
    }

  private:
    std::uint64_t lastKey_ = 0;
};

// A skip moves the walk without a value to show: the row names the cell the
// next value goes to, not the skipped one.
TEST_F(TemplateWalkRowTest, AfterASkipTheRowNamesTheCellTheNextValueGoesTo) {
    StartProgram({});
    ASSERT_NO_FATAL_FAILURE(ExpectGaugeRunning());
    Press(test::kSpreadsheetStationKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(1); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return NamedCell() == "B,3"; }, 5000)) << NamedCell();
    Press(kSkipKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(2); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return NamedCell() == "B,4"; }, 5000)) << NamedCell();
    Press(test::kSpreadsheetStationKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(3); }, 10000));
    EXPECT_EQ(office->cellsWritten(),
              (std::vector<std::string>{"Tabelle1 R2C2=12.5", "Tabelle1 R3C2=", "Tabelle1 R4C2=12.5"}));
}

// The cells left after the first value are filled already: the next value
// finds no free cell. The measuring cycle ends as it would, but the row and
// the main window say the value was not written, with the red lamp, rather
// than a finished measurement.
TEST_F(TemplateWalkRowTest, AValueWithoutAFreeCellIsToldAsNotWritten) {
    StartProgram({"", "Soll", "10"});
    ASSERT_NO_FATAL_FAILURE(ExpectGaugeRunning());
    Press(test::kSpreadsheetStationKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(1); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Row().LblState->text() == QStringLiteral("OK"); }, 5000))
        << Row().LblState->text().toStdString();

    Press(test::kSpreadsheetStationKey);
    const QString notWritten = QStringLiteral("Nicht übertragen: keine freie Zelle mehr");
    const QColor red(255, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Settled(1) && Row().LblState->text() == notWritten &&
                   program->window.LedMw->color() == red;
        },
        10000))
        << Row().LblState->text().toStdString();
    EXPECT_EQ(Row().LedErrState->color(), red);
    EXPECT_EQ(program->window.LblDev->text(), QStringLiteral("Bore gauge: ") + notWritten);
    EXPECT_EQ(office->cellsWritten(), std::vector<std::string>{"Tabelle1 R2C2=12.5"});
    // The cycle has ended: the next value starts a new workbook.
    const tDevice& gauge = program->engine->Data().LstDevices.At(0);
    EXPECT_TRUE(gauge.ExcelBookIdS.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return NamedCell() == "B,2"; }, 5000)) << NamedCell();
}

}  // namespace
}  // namespace quorix
