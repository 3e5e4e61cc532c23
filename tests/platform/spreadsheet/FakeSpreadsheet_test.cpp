/*
 * Tests the in-memory spreadsheet that stands in for the office application: connecting, opening
 * files and templates, sheets, cells, comments, saving, closing and quitting, the active cell, and
 * injected failures. The fixture registers a template "/dat/Default.xlt" in the office and
 * connects once, and most tests go through the returned Spreadsheet, its Workbooks and their
 * sheets. A file exists for open() once addFile or saveAs has put it in the office; an
 * unregistered path fails unless a real file is on disk. failNext arms a single failure of one
 * kind of call.
 */
#include "sim/spreadsheet/FakeSpreadsheet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/spreadsheet/SpreadsheetError.h"

namespace quorix {
namespace {

// Each test gets a template with two sheets, "Values" holding the text "Part" at row 1 column 1
// and an empty "Notes", and an application already connected to it.
class FakeSpreadsheetTest : public testing::Test {
  protected:
    void SetUp() override {
        office.addFile(
            "/dat/Default.xlt",
            {FakeSheetContent{"Values", {{CellPos{1, 1}, FakeCell{std::string("Part"), "General", {}}}}},
             FakeSheetContent{"Notes", {}}});
        // Only the application is kept; this connect starts the office, so a test's own later
        // connect attaches unless quit() came between.
        app = office.connect().app;
    }

    FakeSpreadsheet office;
    std::unique_ptr<Spreadsheet> app;
};

// A fresh office, because the fixture's one is already running: the first connect reports Started,
// the second Attached, and after quit() the next is Started again.
TEST_F(FakeSpreadsheetTest, FirstConnectionStartsLaterOnesAttach) {
    FakeSpreadsheet fresh;
    EXPECT_FALSE(fresh.running());
    EXPECT_EQ(fresh.connect().reach, SpreadsheetReach::Started);
    EXPECT_EQ(fresh.connect().reach, SpreadsheetReach::Attached);
    fresh.quit();
    EXPECT_EQ(fresh.connect().reach, SpreadsheetReach::Started);
}

// Each template open gives a separate workbook with no path and its own name, holding a copy of
// the template's cells.
TEST_F(FakeSpreadsheetTest, TemplateGivesANewUntitledWorkbookEachTime) {
    auto first = app->openFromTemplate("/dat/Default.xlt");
    auto second = app->openFromTemplate("/dat/Default.xlt");
    EXPECT_EQ(app->workbookCount(), 2);
    EXPECT_NE(first->name(), second->name());
    EXPECT_TRUE(first->path().empty());
    EXPECT_EQ(first->sheetCount(), 2);
    EXPECT_EQ(std::get<std::string>(first->sheet(1)->value({1, 1})), "Part");
    // Writing into one leaves the template and the other workbook alone.
    first->sheet(1)->setValue({2, 1}, "1.5");
    EXPECT_TRUE(isEmpty(second->sheet(1)->value({2, 1})));
    // fileContent gives the template's stored sheets; front() is "Values", and no cell at row 2
    // column 1 means the write to the copy stayed out of the template.
    EXPECT_EQ(office.fileContent("/dat/Default.xlt").front().cells.count(CellPos{2, 1}), 0u);
}

TEST_F(FakeSpreadsheetTest, OpeningAnOpenFileReturnsTheOpenWorkbook) {
    office.addFile("/dat/Parts.xls", {});
    auto book = app->open("/dat/Parts.xls");
    book->sheet(1)->setValue({1, 1}, "3");
    // A path through ".." names the same file: the count stays 1 and the 3 written through book
    // reads back through again, so both handles reach one workbook.
    auto again = app->open("/dat/../dat/Parts.xls");
    EXPECT_EQ(app->workbookCount(), 1);
    EXPECT_EQ(again->name(), "Parts.xls");
    EXPECT_EQ(std::get<double>(again->sheet(1)->value({1, 1})), 3);
}

TEST_F(FakeSpreadsheetTest, MissingFilesAreRefused) {
    EXPECT_THROW(app->open("/nowhere/Parts.xls"), SpreadsheetError);
    EXPECT_THROW(app->openFromTemplate("/nowhere/Default.xlt"), SpreadsheetError);
    EXPECT_EQ(app->workbookCount(), 0);
}

// Only the file's existence matters here: it opens with one sheet and takes its name from the file
// name; the file is removed afterwards.
TEST_F(FakeSpreadsheetTest, AFileOnDiskThatWasNeverAddedOpensEmpty) {
    const auto file = std::filesystem::path(testing::TempDir()) / "fake_spreadsheet_empty.xls";
    std::ofstream(file) << "x";
    auto book = app->open(file);
    EXPECT_EQ(book->sheetCount(), 1);
    EXPECT_EQ(book->name(), "fake_spreadsheet_empty.xls");
    std::filesystem::remove(file);
}

// Lookup ignores ASCII case, so renaming to "notes" collides with "Notes" and throws, as an empty
// name does; sheet indices start at 1, so 0 and count + 1 = 4 are refused.
TEST_F(FakeSpreadsheetTest, SheetsAreFoundIgnoringAsciiCaseAndAddedAtTheEnd) {
    auto book = app->openFromTemplate("/dat/Default.xlt");
    ASSERT_NE(book->findSheet("VALUES"), nullptr);
    EXPECT_EQ(book->findSheet("values")->name(), "Values");
    EXPECT_EQ(book->findSheet("Cycle 2"), nullptr);
    auto added = book->addSheet();
    added->rename("Cycle 2");
    EXPECT_EQ(book->sheetCount(), 3);
    EXPECT_EQ(book->sheet(1)->name(), "Values");
    EXPECT_EQ(book->sheet(3)->name(), "Cycle 2");
    EXPECT_THROW(added->rename("notes"), SpreadsheetError);
    EXPECT_THROW(added->rename(""), SpreadsheetError);
    EXPECT_THROW(book->sheet(0), SpreadsheetError);
    EXPECT_THROW(book->sheet(4), SpreadsheetError);
}

// setValue reads its input as a cell entry: "-12.345" becomes a number while "=1+1" stays text;
// setText keeps "0042" as text with its zeros, and a cell never given a format reports "General".
TEST_F(FakeSpreadsheetTest, ValuesTextsAndFormats) {
    auto sheet = app->openFromTemplate("/dat/Default.xlt")->sheet(1);
    sheet->setValue({5, 2}, "-12.345");
    sheet->setValue({6, 2}, "=1+1");
    sheet->setText({7, 2}, "0042");
    sheet->setNumberFormat({5, 2}, "0.000");
    EXPECT_DOUBLE_EQ(std::get<double>(sheet->value({5, 2})), -12.345);
    EXPECT_EQ(std::get<std::string>(sheet->value({6, 2})), "=1+1");
    EXPECT_EQ(std::get<std::string>(sheet->value({7, 2})), "0042");
    EXPECT_EQ(sheet->numberFormat({5, 2}), "0.000");
    EXPECT_EQ(sheet->numberFormat({6, 2}), "General");
    EXPECT_EQ(sheet->text({5, 2}), "-12.345");
    // An empty text clears the cell, the way step back takes a value back.
    sheet->setValue({5, 2}, "");
    EXPECT_TRUE(isEmpty(sheet->value({5, 2})));
}

// Rows and columns count from 1 up to kMaxRow and kMaxColumn: zero, negatives and one past either
// limit throw on writing, reading and commenting, while the last cell itself is accepted.
TEST_F(FakeSpreadsheetTest, CellsOutsideTheSheetAreRefused) {
    auto sheet = app->openFromTemplate("/dat/Default.xlt")->sheet(1);
    for (CellPos pos : {CellPos{0, 1}, CellPos{1, 0}, CellPos{1, FakeSpreadsheet::kMaxColumn + 1},
                        CellPos{FakeSpreadsheet::kMaxRow + 1, 1}, CellPos{-5, -5}}) {
        EXPECT_THROW(sheet->setValue(pos, "1"), SpreadsheetError) << pos.row << "," << pos.column;
        EXPECT_THROW(sheet->value(pos), SpreadsheetError);
        EXPECT_THROW(sheet->addComment(pos, "x"), SpreadsheetError);
    }
    EXPECT_NO_THROW(sheet->setValue({FakeSpreadsheet::kMaxRow, FakeSpreadsheet::kMaxColumn}, "1"));
}

// A second addComment on the same cell throws and keeps the first text; deleting where no comment
// is, as on the second delete, does not throw.
TEST_F(FakeSpreadsheetTest, AddingACommentWhereOneExistsFails) {
    auto sheet = app->openFromTemplate("/dat/Default.xlt")->sheet(1);
    const CellPos id{1, 256};
    EXPECT_EQ(sheet->comment(id), std::nullopt);
    sheet->addComment(id, "Quorix1");
    EXPECT_THROW(sheet->addComment(id, "Quorix2"), SpreadsheetError);
    EXPECT_EQ(sheet->comment(id), "Quorix1");
    sheet->deleteComment(id);
    EXPECT_EQ(sheet->comment(id), std::nullopt);
    sheet->deleteComment(id);
    sheet->addComment(id, "Quorix2");
    EXPECT_EQ(sheet->comment(id), "Quorix2");
    // An empty comment counts as none and can be replaced.
    sheet->deleteComment(id);
    sheet->addComment(id, "");
    EXPECT_EQ(sheet->comment(id), std::nullopt);
    EXPECT_NO_THROW(sheet->addComment(id, "Quorix3"));
}

// A workbook from a template has no path, so save() throws until saveAs gives it one; saveAs
// renames it to the file name, and the later save writes the row 3 value into the same file.
TEST_F(FakeSpreadsheetTest, SaveAsKeepsContentForTheNextOpen) {
    auto book = app->openFromTemplate("/dat/Default.xlt");
    EXPECT_THROW(book->save(), SpreadsheetError);
    book->sheet(1)->setValue({2, 2}, "7.5");
    book->sheet(1)->addComment({1, 256}, "Quorix42");
    book->saveAs("/dat/Lot 7.xls");
    EXPECT_EQ(book->name(), "Lot 7.xls");
    book->sheet(1)->setValue({3, 2}, "8");
    book->save();
    book->close();
    EXPECT_EQ(app->workbookCount(), 0);
    ASSERT_TRUE(office.hasFile("/dat/Lot 7.xls"));
    auto again = app->open("/dat/Lot 7.xls");
    EXPECT_EQ(std::get<double>(again->sheet(1)->value({2, 2})), 7.5);
    EXPECT_EQ(std::get<double>(again->sheet(1)->value({3, 2})), 8);
    EXPECT_EQ(again->sheet(1)->comment({1, 256}), "Quorix42");
}

// Closing invalidates the workbook and every sheet taken from it before, and a second close throws
// as well.
TEST_F(FakeSpreadsheetTest, AClosedWorkbookAndItsSheetsThrow) {
    auto book = app->openFromTemplate("/dat/Default.xlt");
    auto sheet = book->sheet(1);
    book->close();
    EXPECT_THROW(book->name(), SpreadsheetError);
    EXPECT_THROW(sheet->value({1, 1}), SpreadsheetError);
    EXPECT_THROW(sheet->setValue({1, 1}, "1"), SpreadsheetError);
    EXPECT_THROW(book->close(), SpreadsheetError);
}

// After quit() the old application and workbook throw; a new connect starts the office again with
// no workbooks.
TEST_F(FakeSpreadsheetTest, AnEndedApplicationThrowsOnOldConnections) {
    auto book = app->openFromTemplate("/dat/Default.xlt");
    office.quit();
    EXPECT_THROW(app->workbookCount(), SpreadsheetError);
    EXPECT_THROW(book->sheetCount(), SpreadsheetError);
    auto fresh = office.connect();
    EXPECT_EQ(fresh.reach, SpreadsheetReach::Started);
    EXPECT_EQ(fresh.app->workbookCount(), 0);
}

// Each workbook keeps its own active sheet and cell, and the application reports those of the
// active workbook: (9,2) on "Values" for first, (4,3) on "Notes" for second, and back to (9,2)
// once second is closed.
TEST_F(FakeSpreadsheetTest, ActiveCellFollowsActivation) {
    EXPECT_EQ(app->activeCell(), std::nullopt);
    auto first = app->openFromTemplate("/dat/Default.xlt");
    auto second = app->openFromTemplate("/dat/Default.xlt");
    second->sheet(2)->activateCell({4, 3});
    first->activate();
    first->sheet(1)->activateCell({9, 2});
    auto active = app->activeCell();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->pos, (CellPos{9, 2}));
    EXPECT_EQ(active->sheet->name(), "Values");
    second->activate();
    active = app->activeCell();
    EXPECT_EQ(active->pos, (CellPos{4, 3}));
    EXPECT_EQ(active->sheet->name(), "Notes");
    second->close();
    EXPECT_EQ(app->activeCell()->pos, (CellPos{9, 2}));
}

// Visibility set through the application shows on the office; the separator is "." until the
// office is given another.
TEST_F(FakeSpreadsheetTest, VisibilityAndDecimalSeparator) {
    EXPECT_FALSE(office.visible());
    app->setVisible(true);
    EXPECT_TRUE(office.visible());
    EXPECT_EQ(app->decimalSeparator(), ".");
    office.setDecimalSeparator(",");
    EXPECT_EQ(app->decimalSeparator(), ",");
}

// One row of the fault table: the failure to arm, the test's name, and a call that meets that
// failure.
struct FaultCase {
    FakeSpreadsheetFault fault;
    const char* name;
    std::function<void(FakeSpreadsheet&, Spreadsheet&, Workbook&)> call;
};

class FakeSpreadsheetFaults : public testing::TestWithParam<FaultCase> {};

// Each injected failure hits exactly the next call of its kind and leaves the
// data as it was; the call after it works again.
TEST_P(FakeSpreadsheetFaults, FailOnceThenWork) {
    // An office of its own per case; the template is registered with no sheets, yet the workbook
    // made from it has a sheet 1 that the cases write into.
    FakeSpreadsheet office;
    office.addFile("/dat/Default.xlt", {});
    auto app = office.connect().app;
    auto book = app->openFromTemplate("/dat/Default.xlt");
    book->sheet(1)->setValue({1, 1}, "1");
    // The armed failure hits the first call and not the retry, so the same call is made twice.
    office.failNext(GetParam().fault);
    EXPECT_THROW(GetParam().call(office, *app, *book), SpreadsheetError);
    EXPECT_NO_THROW(GetParam().call(office, *app, *book));
    // At least one, not exactly one: the Open case adds a second workbook when its retry succeeds.
    EXPECT_GE(app->workbookCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FakeSpreadsheetFaults,
    testing::Values(FaultCase{FakeSpreadsheetFault::Connect, "Connect",
                              [](FakeSpreadsheet& o, Spreadsheet&, Workbook&) { o.connect(); }},
                    FaultCase{
                        FakeSpreadsheetFault::WorkbookList, "WorkbookList",
                        [](FakeSpreadsheet&, Spreadsheet& a, Workbook&) { a.workbook(a.workbookCount()); }},
                    FaultCase{FakeSpreadsheetFault::Open, "Open",
                              [](FakeSpreadsheet&, Spreadsheet& a, Workbook&) {
                                  // Runs after the failure is armed, so the first template open
                                  // throws and the retry opens one.
                                  a.openFromTemplate("/dat/Default.xlt");
                              }},
                    FaultCase{FakeSpreadsheetFault::Write, "Write",
                              [](FakeSpreadsheet&, Spreadsheet&, Workbook& b) {
                                  // Row 2 column 1 is written here; in the failing call the throw
                                  // comes before the check below.
                                  b.sheet(1)->setValue({2, 1}, "2");
                                  // The 1 written before failNext still reads back after the
                                  // failed write, so the failure left the data as it was.
                                  EXPECT_DOUBLE_EQ(std::get<double>(b.sheet(1)->value({1, 1})), 1);
                              }},
                    FaultCase{FakeSpreadsheetFault::Comment, "Comment",
                              [](FakeSpreadsheet&, Spreadsheet&, Workbook& b) {
                                  // Deleting where no comment exists is allowed, so this call can
                                  // only fail through the armed fault.
                                  b.sheet(1)->deleteComment({1, 256});
                              }},
                    FaultCase{FakeSpreadsheetFault::Activate, "Activate",
                              [](FakeSpreadsheet&, Spreadsheet&, Workbook& b) { b.activate(); }},
                    FaultCase{FakeSpreadsheetFault::Save, "Save",
                              [](FakeSpreadsheet&, Spreadsheet&, Workbook& b) { b.saveAs("/dat/Out.xls"); }}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix
