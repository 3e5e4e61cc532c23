/*
 * Exercises tExcelOutput against a fake spreadsheet application, a fake clock and a recording
 * message poster, checking where each value lands, which result code a send returns and which
 * window messages are posted. ExcelOutputTest::SetUp registers a one-sheet template and points the
 * data folder at a temporary folder. AddGauge appends a gauge device bound to that template, and
 * Send mimics the device loop by moving the part flag on before it calls SendMwToExcel.
 * Parameterised suites cover the cell walk, value parsing and spreadsheet faults, while single
 * tests cover book ids, step back through DelLastExcelMw and incoming inspection through
 * LoadExcelTable. Every check reads state back through Look, which connects to the fake
 * application anew.
 */
#include "engine/outputs/ExcelOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/outputs/ExcelBookId.h"
#include "engine/outputs/ExcelWalk.h"
#include "foundation/PathResolver.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/engine/outputs/ExcelTestSupport.h"

namespace quorix::test {
namespace {

// Template content with a single empty sheet named Tabelle1, the sheet name Cell reads by default.
const FakeBookContent kOneSheet{FakeSheetContent{"Tabelle1", {}}};

class ExcelOutputTest : public ::testing::Test {
  protected:
    // The template must both exist on disk (touch) and be known to the fake application (addFile)
    // before a gauge opens it. DataFolder is set to the temporary folder that holds the DAT
    // subfolder.
    void SetUp() override {
        templateFile = dir.touch("DAT/Default.xlt").string();
        app.addFile(templateFile, kOneSheet);
        host.settings.DataFolder = dir.folder();
    }

    // The index is the list count before push_back, so the first gauge gets 0 and the second 1;
    // these are the indices later passed to DelLastExcelMw. The defaults give column 2, rows 5 to
    // 7, which is three cells, B5 to B7, in a walk down the column.
    tDevice& AddGauge(int column = 2, int firstRow = 5, int lastRow = 7) {
        const int index = devices.Count();
        devices.devices.push_back(MakeExcelGauge(ctx, link, index, templateFile, column, firstRow, lastRow));
        return *devices.devices.back();
    }

    // The current part parameter is copied to the old field before the new one is set, so the
    // output sees the previous and current part flags as it would in the device loop. A param of 1
    // marks a part with more to follow and 0 the last part. The device's own list index is passed
    // along.
    int Send(tDevice& d, const std::string& value, int param = 0) {
        d.ActMesswertParamOld = d.ActMesswertParam;
        d.ActMesswertStr = value;
        d.ActMesswertParam = param;
        const int result = out.SendMwToExcel(d, d.LstDeviceIndex);
        // The value dispatch keeps the previous part's flag.
        return result;
    }

    // Reconnects on each call, so a test sees the fake's state as a separate client would,
    // including books closed behind the output's back.
    std::unique_ptr<Spreadsheet> Look() { return app.connect().app; }

    // The open workbook whose book id is `id`.
    std::unique_ptr<Workbook> BookOf(const std::string& id) {
        // Workbook indices are 1-based. A book is matched by the comment on its first sheet's book
        // id cell, and nullptr is returned when no open book carries the id, for example after it
        // was closed.
        auto look = Look();
        for (int i = 1; i <= look->workbookCount(); ++i) {
            auto book = look->workbook(i);
            if (book->sheet(1)->comment(kExcelBookIdCell) == id) return book;
        }
        return nullptr;
    }

    CellValue Cell(const tDevice& d, CellPos pos, const std::string& sheet = "Tabelle1") {
        // Falls back to ExcelBookIdSAlt when ExcelBookIdS is empty, which is the case after a
        // cycle has ended. Marker strings are returned instead of failing, so a missing book or
        // sheet shows up in the failed expectation's output.
        auto book = BookOf(d.ExcelBookIdS.empty() ? d.ExcelBookIdSAlt : d.ExcelBookIdS);
        if (!book) return CellValue{std::string("<no workbook>")};
        auto s = book->findSheet(sheet);
        if (!s) return CellValue{std::string("<no sheet>")};
        return s->value(pos);
    }

    // Holds every WM_ERRORMSG post, including the kErrNone report that a delivered value posts, so
    // counts here include successes.
    std::vector<WindowMessage> Errors() { return poster.messagesOf(WM_ERRORMSG); }

    TempFolder dir;
    std::string templateFile;
    FakeDeviceContext ctx;
    FakeLink link;
    FakeSpreadsheet app;
    DeviceList devices;
    RecordingPoster poster;
    // The local time is what the date and time items print; the time item, for example, reads
    // 09:30:00.
    FakeClock clock{1'000'000, LocalTime{2026, 12, 14, 9, 30, 0, 0}};
    ExcelHost host;
    // Declared last because members are initialised in declaration order, and the output takes
    // references to the fakes above it.
    tExcelOutput out{app, devices, poster, clock, host};
};

// ---- The walk through the cells ------------------------------------------

struct WalkStep {
    // Sheet and cell where the value must land, and the expected send result: 0 while the cycle
    // goes on and 1 for the value that fills the cycle's final cell.
    std::string sheet;
    CellPos cell;
    int result;
};

// One walk configuration: the cycles to copy into the gauge, the cells pre-filled in the template,
// the expected landing cell and result for each value, and where the application's active cell
// must be once the last value is sent.
struct WalkCase {
    std::string name;
    bool downColumn;
    // The cases bear out this field layout: sheet, start line, first and last cell along that
    // line, last line, and end mode. In a column walk, {"Tabelle1", 2, 5, 7, 3, zsNextRowCol}
    // fills B5 to B7 and then C5 to C7. In a row walk, {"Tabelle1", 3, 2, 4, 3, zsEnd} fills row 3
    // from column 2 to column 4.
    std::vector<rMwXlsZielCycle> cycles;
    std::vector<CellPos> filled;  // on Tabelle1 before the first value
    std::vector<WalkStep> steps;
    CellPos activeAfterLast;
};

class ExcelWalkTest : public ExcelOutputTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(ExcelWalkTest, ValuesFollowTheCycles) {
    const WalkCase& c = GetParam();
    // Registers the template again, this time with the listed cells filled. This happens before
    // the gauge opens the template, so the new workbook starts with those cells occupied.
    if (!c.filled.empty()) {
        FakeSheetContent sheet{"Tabelle1", {}};
        for (const CellPos& p : c.filled) sheet.cells[p].value = std::string("filled");
        app.addFile(templateFile, {sheet});
    }
    tDevice& d = AddGauge();
    // The cycle fields are set first and RestartXlsWalk is called after them, so the walk starts
    // from this case's configuration.
    d.MwXlsZielColRowSlct = c.downColumn;
    d.MwXlsZielCycleCnt = static_cast<int>(c.cycles.size());
    for (std::size_t i = 0; i < c.cycles.size(); ++i) d.MwXlsZielCycle[i] = c.cycles[i];
    RestartXlsWalk(d);

    std::string id;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const WalkStep& s = c.steps[i];
        // Value i+1 carries a ".5" fraction; the third step, for example, sends "3.5" and expects
        // 3.5 in its cell. Each cell therefore shows which send wrote it.
        const std::string value = std::to_string(i + 1) + ".5";
        EXPECT_EQ(Send(d, value), s.result) << "value " << i + 1;
        // The id is captured from the first send only, because ExcelBookIdS is emptied when a
        // cycle ends even though the workbook stays open.
        if (id.empty()) id = d.ExcelBookIdS;
        auto book = BookOf(id);
        ASSERT_TRUE(book);
        auto sheet = book->findSheet(s.sheet);
        ASSERT_TRUE(sheet) << s.sheet;
        EXPECT_EQ(sheet->value(s.cell), CellValue{static_cast<double>(i + 1) + 0.5})
            << "value " << i + 1 << " at row " << s.cell.row << ", column " << s.cell.column;
    }
    // The active cell after the last value is compared with the case's expected cell. A workbook
    // count of 1 shows that even a cycle on sheet "Zwei" stays in the same workbook.
    auto active = Look()->activeCell();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->pos, c.activeAfterLast);
    EXPECT_EQ(Look()->workbookCount(), 1);
}

// Worked example from FilledCellsAreSkipped: the range is B5 to B9 with B5 and B6 filled, so the
// two values land in B7 and B8. Both return 0 because B9 is still free, and B9 is left as the
// active cell. In NextCycleAfterTheLastEnds, the second value returns 1 although its mode is
// zsNextCycle.
INSTANTIATE_TEST_SUITE_P(
    Configurations, ExcelWalkTest,
    ::testing::Values(
        WalkCase{"DownAColumnToTheEnd",
                 true,
                 {{"Tabelle1", 2, 5, 7, 2, zsEnd}},
                 {},
                 {{"Tabelle1", {5, 2}, 0}, {"Tabelle1", {6, 2}, 0}, {"Tabelle1", {7, 2}, 1}},
                 {8, 2}},
        WalkCase{"OnToTheNextColumn",
                 true,
                 {{"Tabelle1", 2, 5, 7, 3, zsNextRowCol}},
                 {},
                 {{"Tabelle1", {5, 2}, 0},
                  {"Tabelle1", {6, 2}, 0},
                  {"Tabelle1", {7, 2}, 0},
                  {"Tabelle1", {5, 3}, 0},
                  {"Tabelle1", {6, 3}, 0},
                  {"Tabelle1", {7, 3}, 1}},
                 {8, 3}},
        WalkCase{"FilledCellsAreSkipped",
                 true,
                 {{"Tabelle1", 2, 5, 9, 2, zsEnd}},
                 {{5, 2}, {6, 2}},
                 {{"Tabelle1", {7, 2}, 0}, {"Tabelle1", {8, 2}, 0}},
                 {9, 2}},
        WalkCase{"AlongARow",
                 false,
                 {{"Tabelle1", 3, 2, 4, 3, zsEnd}},
                 {},
                 {{"Tabelle1", {3, 2}, 0}, {"Tabelle1", {3, 3}, 0}, {"Tabelle1", {3, 4}, 1}},
                 {4, 4}},
        WalkCase{"OnToTheNextCycleOnANewSheet",
                 true,
                 {{"Tabelle1", 1, 1, 2, 1, zsNextCycle}, {"Zwei", 3, 2, 3, 3, zsEnd}},
                 {},
                 {{"Tabelle1", {1, 1}, 0}, {"Tabelle1", {2, 1}, 0}, {"Zwei", {2, 3}, 0}, {"Zwei", {3, 3}, 1}},
                 {4, 3}},
        // There is no cycle after the last one in use: the measuring cycle
        // ends rather than running into cycles nobody configured.
        WalkCase{"NextCycleAfterTheLastEnds",
                 true,
                 {{"Tabelle1", 1, 1, 2, 1, zsNextCycle}},
                 {},
                 {{"Tabelle1", {1, 1}, 0}, {"Tabelle1", {2, 1}, 1}},
                 {3, 1}}),
    [](const auto& info) { return info.param.name; });

// The range is B5 to B6, so the second value ends the cycle. Its id moves to ExcelBookIdSAlt, the
// current id is cleared and the table is marked undefined. The clock is moved on two seconds so
// that the next workbook's id, from which ExcelBookIdSeconds reads seconds, differs from the first
// one's.
TEST_F(ExcelOutputTest, AnEndedCycleStartsAgainInANewWorkbook) {
    tDevice& d = AddGauge(2, 5, 6);
    EXPECT_EQ(Send(d, "1"), kXlsDelivered);
    EXPECT_EQ(Send(d, "2"), kXlsCycleEnded);
    const std::string first = d.ExcelBookIdSAlt;
    EXPECT_TRUE(d.ExcelBookIdS.empty());
    EXPECT_FALSE(d.MwXlsTableDefined);
    clock.advance(2000);
    EXPECT_EQ(Send(d, "3"), kXlsDelivered);
    EXPECT_NE(d.ExcelBookIdS, first);
    EXPECT_EQ(Look()->workbookCount(), 2);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{3.0});
}

// Template mode: the cells left after the first value are filled already.
// A value finds no free cell: the cycle ends as it would, but the value is
// in no cell and is reported as not written, never as delivered. A skip
// there has nothing to lose and ends the cycle as before.
TEST_F(ExcelOutputTest, AValueWithoutAFreeCellEndsTheCycleAndIsReportedAsNotWritten) {
    // Rows 6 and 7 are filled and the default range is rows 5 to 7, so the first value takes B5
    // and the second finds no free cell.
    FakeSheetContent sheet{"Tabelle1", {}};
    sheet.cells[CellPos{6, 2}].value = std::string("filled");
    sheet.cells[CellPos{7, 2}].value = std::string("filled");
    app.addFile(templateFile, {sheet});
    // Runs the same setup once with a real value and once with an empty text, the skip. Each round
    // adds a new gauge, which opens a workbook of its own.
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skip" : "value");
        // A book id of its own for each gauge's workbook.
        clock.advance(2000);
        tDevice& d = AddGauge();
        ASSERT_EQ(Send(d, "1"), kXlsDelivered);
        const std::string book = d.ExcelBookIdS;
        poster.clear();
        // An empty text counts as a skip: it returns kXlsCycleEnded and posts no kErrExcel
        // message, whereas "2" returns kXlsCycleEndedNotWritten.
        const int result = Send(d, skip ? "" : "2");
        EXPECT_EQ(result, skip ? kXlsCycleEnded : kXlsCycleEndedNotWritten);
        // The cycle ended: the next value starts a new workbook.
        EXPECT_TRUE(d.ExcelBookIdS.empty());
        EXPECT_EQ(d.ExcelBookIdSAlt, book);
        std::vector<WindowMessage> errors;
        for (const WindowMessage& m : Errors())
            if (m.wParam == kErrExcel) errors.push_back(m);
        ASSERT_EQ(errors.size(), skip ? 0u : 1u);
        if (!skip) {
            // Counting all error posts, not just kErrExcel ones, proves that no kErrNone delivery
            // report was posted beside the failure.
            EXPECT_EQ(Errors().size(), 1u) << "reported as written, too";
            EXPECT_EQ(errors[0].payload, host.settings.StrXlsNoFreeCell);
            EXPECT_EQ(d.GetErrorTxt(), host.settings.StrXlsNoFreeCell);
        }
        // The value is in none of the workbook's cells.
        auto look = BookOf(book)->findSheet("Tabelle1");
        // Rows 5 to 8 cover the whole range and the cell after it, so a value slipped past the end
        // would also be caught.
        for (int row = 5; row <= 8; ++row) EXPECT_NE(look->value({row, 2}), CellValue{2.0}) << "row " << row;
    }
}

// With CycleStopped set, the send still reports delivered, but it opens no workbook and empties
// the queued answers in LstAntworten.
TEST_F(ExcelOutputTest, AStoppedCycleDropsTheValueAndTheQueue) {
    tDevice& d = AddGauge();
    d.CycleStopped = true;
    d.LstAntworten.Add("1.0", true);
    EXPECT_EQ(Send(d, "1"), kXlsDelivered);
    EXPECT_TRUE(d.LstAntworten.Empty());
    EXPECT_EQ(Look()->workbookCount(), 0);
}

// ---- Values: numbers with "." and never formulas --------------------------

struct ValueCase {
    std::string name;
    std::string text;
    bool angleSetting;
    CellValue expected;
    std::string format;  // "" = left alone
};

class ExcelValueTest : public ExcelOutputTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ExcelValueTest, IsWrittenAsItsValue) {
    const ValueCase& c = GetParam();
    host.settings.ExcelFormatNegativAngels = c.angleSetting;
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, c.text), kXlsDelivered);
    auto book = BookOf(d.ExcelBookIdS);
    ASSERT_TRUE(book);
    auto sheet = book->findSheet("Tabelle1");
    const CellValue v = sheet->value({5, 2});
    // Doubles are compared with a tolerance because times and angles are stored as fractions of a
    // day.
    if (const double* expected = std::get_if<double>(&c.expected)) {
        ASSERT_TRUE(std::holds_alternative<double>(v)) << c.text;
        EXPECT_NEAR(std::get<double>(v), *expected, 1e-9);
    } else {
        EXPECT_EQ(v, c.expected);
    }
    EXPECT_EQ(sheet->numberFormat({5, 2}), c.format.empty() ? "General" : c.format);
}

// One second as a fraction of a day; 1:02:03 is 3723 seconds, or 3723 * kSecond, about 0.0431.
constexpr double kSecond = 1.0 / 86400.0;
// The number format expected on angle values while ExcelFormatNegativAngels is on.
const std::string kAngle = "[h]\"\xC2\xB0\"mm\"'\"ss\"''\"";

INSTANTIATE_TEST_SUITE_P(
    Texts, ExcelValueTest,
    ::testing::Values(
        ValueCase{"CommaBecomesPoint", "12,345", true, CellValue{12.345}, ""},
        ValueCase{"SignAndZerosAreTidied", "+0012.5-", true, CellValue{-12.5}, ""},
        ValueCase{"NoDataStaysText", "no data", true, CellValue{std::string("no data")}, ""},
        ValueCase{"AFormulaFromAGaugeIsText", "=1+1", true, CellValue{std::string("=1+1")}, ""},
        ValueCase{"AngleGetsTheDegreeFormat", "1:02:03", true, CellValue{3723 * kSecond}, kAngle},
        ValueCase{"NegativeAngleFormulaGivesItsNumber", "=-\"1:02:03\"", true, CellValue{-3723 * kSecond},
                  kAngle},
        ValueCase{"NegativeAngleWithACommaFraction", "=-\"1:02:03,5\"", true, CellValue{-3723.5 * kSecond},
                  kAngle},
        ValueCase{"AngleWithACommaFraction", "-1:02:03,5", true, CellValue{-3723.5 * kSecond}, kAngle},
        ValueCase{"ATextWithAColonStaysText", "ERR:5", true, CellValue{std::string("ERR:5")}, kAngle},
        ValueCase{"AQuotedTextIsNoAngle", "=-\"A1\"", true, CellValue{std::string("=-\"A1\"")}, ""},
        ValueCase{"TimeWithoutTheAngleSetting", "1:02:03", false, CellValue{3723 * kSecond}, "[h]:mm:ss"}),
    [](const auto& info) { return info.param.name; });

// A delivered value posts one kErrNone report with lParam 0 and one WM_SCHRITTZURUECK with lParam
// 1, which tells the window a step back is possible. It records B5 as the last step and shows the
// application.
TEST_F(ExcelOutputTest, ADeliveredValueIsReportedAndCanBeTakenBack) {
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1.5"), kXlsDelivered);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].wParam, kErrNone);
    EXPECT_EQ(errors[0].lParam, 0);
    const auto back = poster.messagesOf(WM_SCHRITTZURUECK);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].lParam, 1);
    EXPECT_TRUE(d.LastExcelStep.Defined);
    EXPECT_EQ(d.LastExcelStep.Row, 5);
    EXPECT_EQ(d.LastExcelStep.Col, 2);
    EXPECT_TRUE(app.visible());
}

// While the program has the focus, the application is left hidden.
TEST_F(ExcelOutputTest, TheSpreadsheetStaysBehindWhileTheProgramHasTheFocus) {
    host.hasFocus = true;
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1.5"), kXlsDelivered);
    EXPECT_FALSE(app.visible());
}

// ---- Additional items ----------------------------------------------------

TEST_F(ExcelOutputTest, ItemsBesideTheValueAndTheirStepBack) {
    // The items are written in a row beside the value: B5 holds the value, C5 the trimmed device
    // name and D5 the date from the fake clock. B6 stays empty because only one value was sent.
    host.settings.ZusatzBeschreibung = true;
    host.settings.ZusatzDatum = true;
    host.settings.ZusatzSortIdx = {0, 1, 3, 4, 2, 5};  // value, description, date
    tDevice& d = AddGauge();
    // The leading and trailing spaces are trimmed off in the written description.
    d.DeviceName = "  Caliper 1 ";
    // This neighbour gauge on column 3 never sends, so the description and date items can occupy
    // C5 and D5 without a clash.
    tDevice& neighbour = AddGauge(3);
    ASSERT_EQ(Send(d, "4.25"), kXlsDelivered);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{4.25});
    EXPECT_EQ(Cell(d, {5, 3}), CellValue{std::string("Caliper 1")});
    EXPECT_EQ(Cell(d, {5, 4}), CellValue{std::string("14.12.2026")});
    EXPECT_EQ(Cell(d, {6, 2}), CellValue{});

    // The indices list the gauges of the last trigger; 0 is d. Stepping back clears the value and
    // both of its items.
    const std::vector<int> last{0};
    out.DelLastExcelMw(last);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{});
    EXPECT_EQ(Cell(d, {5, 3}), CellValue{});
    EXPECT_EQ(Cell(d, {5, 4}), CellValue{});
    (void)neighbour;
}

TEST_F(ExcelOutputTest, ItemsInLineFollowTheWalkAndStepBackLeavesTheNeighbour) {
    // The items go down the column: the serial number 1234 is written into B5 zero-padded to
    // "00001234", the value into B6, and the part number 56 into B7 as "0000056". The walk then
    // stands at B8.
    host.settings.ZusatzSerNr = true;
    host.settings.ZusatzTeileNr = true;
    host.settings.ZusatzSortIdx = {1, 5, 0, 2, 3, 4};  // serial number, value, part number
    tDevice& d = AddGauge(2, 5, 20);
    d.MwXlsZielZusatzColRowSlct = true;  // items go down the column too
    d.IdSerienNr = 1234;
    d.IdTeileNr = 56;
    tDevice& neighbour = AddGauge(3, 5, 20);
    neighbour.MwXlsZielZusatzColRowSlct = true;
    ASSERT_EQ(Send(d, "7"), kXlsDelivered);
    ASSERT_EQ(Send(neighbour, "9"), kXlsDelivered);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{std::string("00001234")});
    EXPECT_EQ(Cell(d, {6, 2}), CellValue{7.0});
    EXPECT_EQ(Cell(d, {7, 2}), CellValue{std::string("0000056")});
    EXPECT_EQ(XlsWalkCell(d), (CellPos{8, 2}));

    // Stepping back clears B5 to B7 and returns the walk to B5. The neighbour's C5, with its zero
    // serial number, and its C6 are left alone.
    const std::vector<int> last{0};
    out.DelLastExcelMw(last);
    for (int row : {5, 6, 7}) EXPECT_EQ(Cell(d, {row, 2}), CellValue{}) << row;
    // The cells beside the value belong to the neighbour.
    EXPECT_EQ(Cell(d, {5, 3}), CellValue{std::string("00000000")});
    EXPECT_EQ(Cell(d, {6, 3}), CellValue{9.0});
    EXPECT_EQ(XlsWalkCell(d), (CellPos{5, 2}));
}

TEST_F(ExcelOutputTest, APartedAnswerInLineGetsItsItemsOnce) {
    // A three-part answer gets its items only once, around all the parts: the description in B1,
    // the parts in B2 to B4 and the time in B5. B6 stays empty.
    host.settings.ZusatzBeschreibung = true;
    host.settings.ZusatzZeit = true;
    host.settings.ZusatzSortIdx = {1, 0, 3, 4, 5, 2};  // description, value, time
    tDevice& d = AddGauge(2, 1, 20);
    d.MwXlsZielZusatzColRowSlct = true;
    d.DeviceName = "Rt";
    ASSERT_EQ(Send(d, "1", 1), kXlsDelivered);  // first part
    ASSERT_EQ(Send(d, "2", 1), kXlsDelivered);  // middle part
    ASSERT_EQ(Send(d, "3", 0), kXlsDelivered);  // last part
    EXPECT_EQ(Cell(d, {1, 2}), CellValue{std::string("Rt")});
    EXPECT_EQ(Cell(d, {2, 2}), CellValue{1.0});
    EXPECT_EQ(Cell(d, {3, 2}), CellValue{2.0});
    EXPECT_EQ(Cell(d, {4, 2}), CellValue{3.0});
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{std::string("09:30:00")});
    EXPECT_EQ(Cell(d, {6, 2}), CellValue{});
}

// An empty text writes neither a value nor the description item, yet the walk still moves on from
// B5 to B6 and the send reports delivered.
TEST_F(ExcelOutputTest, ASkippedValueWithItemsWritesNothing) {
    host.settings.ZusatzBeschreibung = true;
    tDevice& d = AddGauge();
    d.DeviceName = "G";
    ASSERT_EQ(Send(d, ""), kXlsDelivered);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{});
    EXPECT_EQ(Cell(d, {5, 3}), CellValue{});
    EXPECT_EQ(XlsWalkCell(d), (CellPos{6, 2}));
}

// ---- Book id and joining -------------------------------------------------

TEST_F(ExcelOutputTest, ANewWorkbookCarriesItsBookId) {
    // A new book id has 19 characters with a fixed 6-character prefix, and ExcelBookIdSeconds can
    // parse it. It is stored as the comment on the first sheet's book id cell and marks the table
    // as defined.
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    ASSERT_EQ(d.ExcelBookIdS.size(), 19u);
    EXPECT_EQ(d.ExcelBookIdS.substr(0, 6), "Quorix");
    EXPECT_TRUE(ExcelBookIdSeconds(d.ExcelBookIdS).has_value());
    EXPECT_TRUE(d.MwXlsTableDefined);
    auto book = Look()->workbook(1);
    EXPECT_EQ(book->sheet(1)->comment(kExcelBookIdCell), d.ExcelBookIdS);
}

TEST_F(ExcelOutputTest, GaugesOnOneTemplateJoinTheSameWorkbook) {
    // Gauge b names the same template explicitly and sends 1.5 seconds later. It takes a's book id
    // and writes into C5 of the same workbook.
    tDevice& a = AddGauge(2);
    tDevice& b = AddGauge(3);
    b.MwXlsZielVorlage = templateFile;
    ASSERT_EQ(Send(a, "1"), kXlsDelivered);
    clock.advance(1500);
    ASSERT_EQ(Send(b, "2"), kXlsDelivered);
    EXPECT_EQ(b.ExcelBookIdS, a.ExcelBookIdS);
    EXPECT_EQ(Look()->workbookCount(), 1);
    EXPECT_EQ(Cell(a, {5, 2}), CellValue{1.0});
    EXPECT_EQ(Cell(a, {5, 3}), CellValue{2.0});
}

TEST_F(ExcelOutputTest, AGaugeOnAnotherTemplateGetsItsOwnWorkbook) {
    // The other template is only touched on disk, yet b still gets a second workbook with an id
    // different from a's.
    const std::string other = dir.touch("DAT/Other.xlt").string();
    tDevice& a = AddGauge(2);
    tDevice& b = AddGauge(3);
    b.MwXlsZielVorlage = other;
    ASSERT_EQ(Send(a, "1"), kXlsDelivered);
    clock.advance(1500);
    ASSERT_EQ(Send(b, "2"), kXlsDelivered);
    EXPECT_NE(b.ExcelBookIdS, a.ExcelBookIdS);
    EXPECT_EQ(Look()->workbookCount(), 2);
}

TEST_F(ExcelOutputTest, AfterTheWorkbookIsClosedBothGaugesMoveToTheNewOne) {
    // Both gauges share one workbook, which is then closed. Gauge a opens a new one and keeps the
    // old id in ExcelBookIdSAlt, and b then joins a's new workbook instead of opening a third.
    tDevice& a = AddGauge(2);
    tDevice& b = AddGauge(3);
    ASSERT_EQ(Send(a, "1"), kXlsDelivered);
    ASSERT_EQ(Send(b, "2"), kXlsDelivered);
    const std::string old = a.ExcelBookIdS;
    ASSERT_EQ(b.ExcelBookIdS, old);
    Look()->workbook(1)->close();

    clock.advance(2000);
    ASSERT_EQ(Send(a, "3"), kXlsDelivered);
    // a must not rejoin its closed workbook through b's stale id.
    EXPECT_NE(a.ExcelBookIdS, old);
    EXPECT_EQ(a.ExcelBookIdSAlt, old);
    clock.advance(2000);
    ASSERT_EQ(Send(b, "4"), kXlsDelivered);
    EXPECT_EQ(b.ExcelBookIdS, a.ExcelBookIdS);
    EXPECT_EQ(Look()->workbookCount(), 1);
    EXPECT_EQ(Cell(a, {5, 2}), CellValue{3.0});
    EXPECT_EQ(Cell(a, {5, 3}), CellValue{4.0});
}

TEST_F(ExcelOutputTest, ATemplateCommentIsReplacedByTheBookId) {
    // A template that already has a comment on the book id cell gets it overwritten with the new
    // id.
    FakeSheetContent sheet{"Tabelle1", {}};
    sheet.cells[kExcelBookIdCell].comment = "X";
    app.addFile(templateFile, {sheet});
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    EXPECT_EQ(Look()->workbook(1)->sheet(1)->comment(kExcelBookIdCell), d.ExcelBookIdS);
}

// ---- A fixed workbook ----------------------------------------------------

TEST_F(ExcelOutputTest, AWorkbookFileIsLoadedOnceAndKeepsItsId) {
    // With MwXlsZielVorlageSlct off, the gauge writes into the file itself. A file whose comment
    // is a full book id keeps that id, and the second value reuses the open workbook and goes to
    // B6.
    const std::string file = dir.touch("dat/Quorix.xls").string();
    FakeSheetContent sheet{"Tabelle1", {}};
    sheet.cells[kExcelBookIdCell].comment = "Quorix45000000000123";
    app.addFile(file, {sheet});
    tDevice& d = AddGauge();
    d.MwXlsZielVorlageSlct = false;
    d.MwXlsZielFile = file;
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    EXPECT_EQ(d.ExcelBookIdS, "Quorix45000000000123");
    ASSERT_EQ(Send(d, "2"), kXlsDelivered);
    EXPECT_EQ(Look()->workbookCount(), 1);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{1.0});
    EXPECT_EQ(Cell(d, {6, 2}), CellValue{2.0});
}

TEST_F(ExcelOutputTest, AWorkbookWithoutIdGetsOne) {
    // The comment "X" is not a usable book id, so a generated id with the fixed prefix replaces
    // it.
    const std::string file = dir.touch("dat/Quorix.xls").string();
    FakeSheetContent sheet{"Tabelle1", {}};
    sheet.cells[kExcelBookIdCell].comment = "X";
    app.addFile(file, {sheet});
    tDevice& d = AddGauge();
    d.MwXlsZielVorlageSlct = false;
    d.MwXlsZielFile = file;
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    EXPECT_EQ(d.ExcelBookIdS.substr(0, 6), "Quorix");
    EXPECT_EQ(Look()->workbook(1)->sheet(1)->comment(kExcelBookIdCell), d.ExcelBookIdS);
}

TEST_F(ExcelOutputTest, AnOpenWorkbookWithoutIdGetsOne) {
    // The file is already open without an id. It is used as it is, no second copy is opened, and
    // the open workbook receives a parsable id.
    const std::string file = dir.touch("dat/Quorix.xls").string();
    app.addFile(file, kOneSheet);
    Look()->open(file);
    tDevice& d = AddGauge();
    d.MwXlsZielVorlageSlct = false;
    d.MwXlsZielFile = file;
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    EXPECT_EQ(Look()->workbookCount(), 1);
    EXPECT_TRUE(ExcelBookIdSeconds(d.ExcelBookIdS).has_value());
    EXPECT_EQ(Look()->workbook(1)->sheet(1)->comment(kExcelBookIdCell), d.ExcelBookIdS);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{1.0});
}

// XlsGlobSlct makes the global choice win over the gauge's template: XlsVorlageSlct reports false
// and the global file is the one opened.
TEST_F(ExcelOutputTest, TheGlobalSettingsOverrideTheGauge) {
    const std::string file = dir.touch("dat/Global.xls").string();
    app.addFile(file, kOneSheet);
    host.settings.XlsGlobSlct = true;
    host.settings.XlsGlobVorlageSlct = false;
    host.settings.XlsGlobFile = file;
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    EXPECT_FALSE(out.XlsVorlageSlct());
    EXPECT_EQ(Look()->workbook(1)->path(), std::filesystem::path(file));
}

// ---- Failures ------------------------------------------------------------

struct FailureCase {
    // times is how many consecutive calls of the faulty kind fail, as passed to failNext. result
    // is the send result expected when that many calls fail.
    std::string name;
    FakeSpreadsheetFault fault;
    int times;
    int result;
};

class ExcelFailureTest : public ExcelOutputTest, public ::testing::WithParamInterface<FailureCase> {};

// The error text must start with "Excel" and run past 8 characters, so a reason follows the
// prefix. The retry lands in B5 with B6 empty, which shows the failed send did not advance the
// walk.
TEST_P(ExcelFailureTest, IsReportedAndTheValueCanBeWrittenAgain) {
    const FailureCase& c = GetParam();
    tDevice& d = AddGauge();
    app.failNext(c.fault, c.times);
    EXPECT_EQ(Send(d, "1.25"), c.result);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].wParam, kErrExcel);
    EXPECT_EQ(errors[0].lParam, 0);
    EXPECT_FALSE(d.GetErrorTxt().empty());
    EXPECT_EQ(d.GetErrorTxt().rfind("Excel", 0), 0u);
    EXPECT_GT(d.GetErrorTxt().size(), 8u);  // with the reason

    // Nothing moved on: the next try writes the value where it belongs.
    poster.clear();
    ASSERT_EQ(Send(d, "1.25"), kXlsDelivered);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{1.25});
    EXPECT_EQ(Cell(d, {6, 2}), CellValue{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExcelFailureTest,
    ::testing::Values(FailureCase{"Connect", FakeSpreadsheetFault::Connect, 1, kXlsConnectFailed},
                      FailureCase{"WorkbookList", FakeSpreadsheetFault::WorkbookList, 1, kXlsWorkbookFailed},
                      FailureCase{"OpenTemplate", FakeSpreadsheetFault::Open, 1, kXlsWorkbookFailed},
                      FailureCase{"Activate", FakeSpreadsheetFault::Activate, 1, kXlsWorkbookFailed},
                      FailureCase{"BookIdComment", FakeSpreadsheetFault::Comment, 2, kXlsBookIdFailed},
                      FailureCase{"CellWrite", FakeSpreadsheetFault::Write, 1, kXlsWriteFailed}),
    [](const auto& info) { return info.param.name; });

// A list of open workbooks that cannot be read says why (the office did not
// answer, it ended): the operator cannot tell these apart otherwise.
TEST_F(ExcelOutputTest, AnUnreadableWorkbookListSaysWhy) {
    // The first value succeeds, so the failure comes from reading the list of an application
    // already connected.
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1.25"), kXlsDelivered);
    app.failNext(FakeSpreadsheetFault::WorkbookList, 1);
    EXPECT_EQ(Send(d, "2.5"), kXlsWorkbookFailed);
    // The output's texts untranslated are the German source texts.
    EXPECT_NE(d.GetErrorTxt().find("kann nicht gelesen werden: der Aufruf der Tabellenkalkulation ist "
                                   "fehlgeschlagen"),
              std::string::npos)
        << d.GetErrorTxt();
}

// An office that cannot be started would block the window for its whole
// start bound on every value: after a failed start the values fail at once,
// each one shown on its device, until the back-off has passed.
TEST_F(ExcelOutputTest, AFailedStartIsNotRepeatedWithinTheBackOff) {
    // Gauges a and b share one back-off, which belongs to the output and not to a device.
    tDevice& a = AddGauge();
    tDevice& b = AddGauge(3);
    app.failStart(1000);
    EXPECT_EQ(Send(a, "1.25"), kXlsConnectFailed);
    EXPECT_EQ(app.startAttempts(), 1);

    // Within the back-off: no new start, but every value is reported.
    for (tDevice* d : {&a, &b, &a}) {
        poster.clear();
        clock.advance(kExcelStartBackOffMs / 4);
        EXPECT_EQ(Send(*d, "1.25"), kXlsConnectFailed);
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].wParam, kErrExcel);
        EXPECT_EQ(errors[0].lParam, d->LstDeviceIndex);
        EXPECT_EQ(d->GetErrorTxt().rfind("Excel", 0), 0u) << d->GetErrorTxt();
    }
    EXPECT_EQ(app.startAttempts(), 1);

    // After it the start is tried again; once it works, values flow.
    clock.advance(kExcelStartBackOffMs / 4);
    EXPECT_EQ(Send(b, "1.25"), kXlsConnectFailed);
    EXPECT_EQ(app.startAttempts(), 2);
    app.failStart(0);
    clock.advance(kExcelStartBackOffMs);
    EXPECT_EQ(Send(a, "2.5"), kXlsDelivered);
    EXPECT_EQ(Cell(a, {5, 2}), CellValue{2.5});
    EXPECT_EQ(Send(b, "3.5"), kXlsDelivered);
    EXPECT_EQ(app.startAttempts(), 3);
}

TEST_F(ExcelOutputTest, MissingFilesNameWhatIsMissing) {
    // A missing template is reported with "Excel-Vorlage?" and the file's name. A fixed file path
    // that cannot be found is reported with "Excel-Datei?". Each failure posts one error, and no
    // workbook is opened.
    tDevice& t = AddGauge();
    t.MwXlsZielVorlage = (dir.path() / "DAT/None.xlt").string();
    EXPECT_EQ(Send(t, "1"), kXlsWorkbookFailed);
    EXPECT_NE(t.GetErrorTxt().find("Excel-Vorlage?"), std::string::npos);
    EXPECT_NE(t.GetErrorTxt().find("None.xlt"), std::string::npos);

    tDevice& f = AddGauge(3);
    f.MwXlsZielVorlageSlct = false;
    f.MwXlsZielFile = "C:\\Daten\\Quorix.xls";  // a path of another system
    EXPECT_EQ(Send(f, "1"), kXlsWorkbookFailed);
    EXPECT_NE(f.GetErrorTxt().find("Excel-Datei?"), std::string::npos);
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Look()->workbookCount(), 0);
}

// ---- Step back -----------------------------------------------------------

TEST_F(ExcelOutputTest, StepBackClearsTheLastCellAndTheWalkReturnsToIt) {
    // Stepping back after values in B5 and B6 returns 0, clears only B6, leaves no step to take
    // back (lParam 0) and lets the next value land in B6 again.
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    ASSERT_EQ(Send(d, "2"), kXlsDelivered);
    poster.clear();
    const std::vector<int> last{0};
    EXPECT_EQ(out.DelLastExcelMw(last), 0);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{1.0});
    EXPECT_EQ(Cell(d, {6, 2}), CellValue{});
    EXPECT_FALSE(d.LastExcelStep.Defined);
    const auto back = poster.messagesOf(WM_SCHRITTZURUECK);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].lParam, 0);
    ASSERT_EQ(Send(d, "3"), kXlsDelivered);
    EXPECT_EQ(Cell(d, {6, 2}), CellValue{3.0});
}

TEST_F(ExcelOutputTest, StepBackAfterTheCycleEndedReturnsIntoIt) {
    // Stepping back into an ended cycle restores the current id from ExcelBookIdSAlt and clears
    // B6. The next value fills B6 and ends the cycle again in the same workbook.
    tDevice& d = AddGauge(2, 5, 6);
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    ASSERT_EQ(Send(d, "2"), kXlsCycleEnded);
    const std::string id = d.ExcelBookIdSAlt;
    const std::vector<int> last{0};
    out.DelLastExcelMw(last);
    EXPECT_EQ(d.ExcelBookIdS, id);
    EXPECT_EQ(Cell(d, {6, 2}), CellValue{});
    EXPECT_EQ(Send(d, "2b"), kXlsCycleEnded);
    EXPECT_EQ(Look()->workbookCount(), 1);
}

TEST_F(ExcelOutputTest, StepBackTakesBackEveryGaugeOfTheGroup) {
    // The list holds the idle gauge (index 2), a, b, and an index 7 that matches no gauge in the
    // list. Both a's B5 and b's C5 are cleared, and the idle gauge keeps an undefined step.
    tDevice& a = AddGauge(2);
    tDevice& b = AddGauge(3);
    tDevice& idle = AddGauge(4);
    ASSERT_EQ(Send(a, "1"), kXlsDelivered);
    ASSERT_EQ(Send(b, "2"), kXlsDelivered);
    // The idle gauge was triggered with them but wrote nothing.
    const std::vector<int> last{2, 0, 1, 7};
    out.DelLastExcelMw(last);
    EXPECT_EQ(Cell(a, {5, 2}), CellValue{});
    EXPECT_EQ(Cell(a, {5, 3}), CellValue{});
    EXPECT_FALSE(idle.LastExcelStep.Defined);
    EXPECT_EQ(poster.messagesOf(WM_SCHRITTZURUECK).back().lParam, 0);
}

// A step back of a group that fails at its second gauge posts no end of
// the step back (the button stays active): the first gauge, whose walk went
// back, has its row told at once.
TEST_F(ExcelOutputTest, AGaugeTakenBackBeforeAFailureOfItsGroupHasItsRowTold) {
    // Gauge a is taken back and its walk returns to B5, while b keeps its step. No
    // WM_SCHRITTZURUECK is posted, but a WM_REFRESHDEST with lParam 0, a's index, is.
    tDevice& a = AddGauge(2);
    tDevice& b = AddGauge(3);
    ASSERT_EQ(Send(a, "1"), kXlsDelivered);
    ASSERT_EQ(Send(b, "2"), kXlsDelivered);
    // B's cycle now names a sheet the workbook does not have: its step back
    // fails.
    b.MwXlsZielCycle[0].Table = "Gone";
    poster.clear();
    out.DelLastExcelMw(std::vector<int>{0, 1});
    EXPECT_EQ(Cell(a, {5, 2}), CellValue{});
    EXPECT_EQ(XlsWalkCell(a), (CellPos{5, 2}));
    EXPECT_TRUE(b.LastExcelStep.Defined);
    EXPECT_TRUE(poster.messagesOf(WM_SCHRITTZURUECK).empty());
    bool told = false;
    for (const WindowMessage& m : poster.messagesOf(WM_REFRESHDEST)) told = told || m.lParam == 0;
    EXPECT_TRUE(told);
}

TEST_F(ExcelOutputTest, StepBackIntoAClosedWorkbookMakesNoNewOne) {
    // When the workbook was closed, the step is dropped and lParam 0 is posted without a new
    // workbook being opened.
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    Look()->workbook(1)->close();
    const std::vector<int> last{0};
    out.DelLastExcelMw(last);
    EXPECT_EQ(Look()->workbookCount(), 0);
    EXPECT_FALSE(d.LastExcelStep.Defined);
    EXPECT_EQ(poster.messagesOf(WM_SCHRITTZURUECK).back().lParam, 0);
}

// failNext is called without a count here. The failed clear keeps LastExcelStep defined and
// reports kErrExcel, so a second DelLastExcelMw clears B5 and posts the end of the step back.
TEST_F(ExcelOutputTest, AFailedStepBackIsReportedAndCanBeRepeated) {
    tDevice& d = AddGauge();
    ASSERT_EQ(Send(d, "1"), kXlsDelivered);
    poster.clear();
    app.failNext(FakeSpreadsheetFault::Write);
    const std::vector<int> last{0};
    out.DelLastExcelMw(last);
    EXPECT_TRUE(d.LastExcelStep.Defined);
    EXPECT_TRUE(poster.messagesOf(WM_SCHRITTZURUECK).empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].wParam, kErrExcel);
    out.DelLastExcelMw(last);
    EXPECT_EQ(Cell(d, {5, 2}), CellValue{});
    EXPECT_EQ(poster.messagesOf(WM_SCHRITTZURUECK).size(), 1u);
}

// ---- Incoming inspection -------------------------------------------------

class IncomingInspectionTest : public ExcelOutputTest {
  protected:
    // The folder path ends in a slash, the extension is given in upper case, and sheet 2 is the
    // "Values" sheet of the two-sheet file. The file on disk has a lower-case ".xlt" extension.
    void SetUp() override {
        ExcelOutputTest::SetUp();
        host.settings.IncomeInspectPath = (dir.path() / "inspect").string() + "/";
        host.settings.IncomeInspectExt = "XLT";
        host.settings.IncomeInspectSheet = 2;
        const auto file = dir.touch("inspect/P-100_a.xlt");
        app.addFile(file, {FakeSheetContent{"Head", {}}, FakeSheetContent{"Values", {}}});
    }
};

TEST_F(IncomingInspectionTest, ABarcodeOpensItsWorkbookAndValuesGoToTheActiveCell) {
    // The barcode opens its workbook and activates the configured sheet without posting a host
    // message. Values then go to the active cell and move right: C3 holds 0.75 from "0,75", D3
    // holds 0.8, and E3 is left active.
    out.LoadExcelTable("P-100_a");
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(Look()->workbookCount(), 1);
    auto active = Look()->activeCell();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->sheet->name(), "Values");

    tDevice& d = AddGauge();
    active->sheet->activateCell({3, 2});
    d.ActMesswertStr = "0,75";
    EXPECT_EQ(out.SendMwToExcelIncomeInspect(d, 0), kXlsDelivered);
    d.ActMesswertStr = "0,80";
    EXPECT_EQ(out.SendMwToExcelIncomeInspect(d, 0), kXlsDelivered);
    auto sheet = Look()->workbook(1)->findSheet("Values");
    EXPECT_EQ(sheet->value({3, 2}), CellValue{0.75});
    EXPECT_EQ(sheet->value({3, 3}), CellValue{0.8});
    EXPECT_EQ(Look()->activeCell()->pos, (CellPos{3, 4}));
}

TEST_F(IncomingInspectionTest, BarcodesThatCouldLeaveTheFolderAreRefused) {
    // The files x.xlt and "a b.xlt" exist, so a refusal cannot come from a missing file alone.
    // Each code must post exactly one message and open nothing.
    dir.touch("x.xlt");
    dir.touch("inspect/a b.xlt");
    for (const std::string code : {"../x", "..", "a/b", "a\\b", "a b", "", "P-100_a.xlt/..", "\x01"}) {
        host.messages.clear();
        out.LoadExcelTable(code);
        EXPECT_EQ(host.messages.size(), 1u) << code;
        EXPECT_EQ(Look()->workbookCount(), 0) << code;
    }
}

TEST_F(IncomingInspectionTest, RandomBarcodesOpenNothingButTheirOwnWorkbook) {
    dir.touch("x.xlt");
    // The NUL is appended separately because a string literal would end at it. The alphabet mixes
    // separators, control characters, wildcards and non-ASCII bytes.
    const std::string alphabet = std::string("aP-_./\\ 0x\r\n\x01\xC3\xA4:*?~$") + '\0';
    // There are 300 seeded codes of length 0 to 9, and every seventh gets a "../" prefix. Each
    // load must either open exactly one workbook or post exactly one message, and any workbook it
    // opens must be P-100_a by case-insensitive name. That workbook is closed again so the next
    // seed starts with none open.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        std::string code;
        const int length = static_cast<int>(rng() % 10);
        for (int i = 0; i < length; ++i) code.push_back(alphabet[rng() % alphabet.size()]);
        if (seed % 7 == 0) code = "../" + code;
        host.messages.clear();
        out.LoadExcelTable(code);
        auto look = Look();
        const int open = look->workbookCount();
        EXPECT_EQ(open + static_cast<int>(host.messages.size()), 1) << "seed " << seed;
        if (open > 0) {
            EXPECT_TRUE(PathResolver::sameNameIgnoringCase(code, "P-100_a")) << code;
            look->workbook(1)->close();
        }
    }
}

TEST_F(IncomingInspectionTest, ALinkOutOfTheFolderIsRefused) {
    // The link lies inside the inspection folder but points to a file outside it, and it is
    // refused like a path that leaves the folder.
    const auto outside = dir.touch("secret.xlt");
    std::filesystem::create_symlink(outside, dir.path() / "inspect/LINK.xlt");
    out.LoadExcelTable("LINK");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Look()->workbookCount(), 0);
}

TEST_F(IncomingInspectionTest, AnUnknownBarcodeIsShown) {
    // The message starts with the untranslated source text and names the file with the configured
    // upper-case extension, here Q7.XLT.
    out.LoadExcelTable("Q7");
    ASSERT_EQ(host.messages.size(), 1u);
    // No language chosen: the source text.
    EXPECT_EQ(host.messages[0].rfind("Vorlage existiert nicht:\n\r", 0), 0u);
    EXPECT_NE(host.messages[0].find("Q7.XLT"), std::string::npos);
}

TEST_F(IncomingInspectionTest, AValueWithoutAWorkbookIsAGeneralError) {
    // With no inspection workbook loaded, the send fails with kXlsWriteFailed. The error is posted
    // with lParam -1 rather than a device index, and the general error text is set.
    tDevice& d = AddGauge();
    d.ActMesswertStr = "1";
    EXPECT_EQ(out.SendMwToExcelIncomeInspect(d, 0), kXlsWriteFailed);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].wParam, kErrExcel);
    EXPECT_EQ(errors[0].lParam, -1);
    EXPECT_EQ(host.generalError, "Keine Excel-Tabelle geladen");
}

}  // namespace
}  // namespace quorix::test
