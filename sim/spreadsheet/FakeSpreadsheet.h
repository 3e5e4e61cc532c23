#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/Spreadsheet.h"

namespace quorix {

struct FakeCell {
    CellValue value;
    std::string numberFormat = "General";
    std::optional<std::string> comment;
};

struct FakeSheetContent {
    std::string name;
    std::map<CellPos, FakeCell> cells;
};

// What a workbook or template file holds, sheet by sheet.
using FakeBookContent = std::vector<FakeSheetContent>;

// The kinds of call a test can make fail, to drive the output's error paths.
enum class FakeSpreadsheetFault {
    Connect,       // connect()
    WorkbookList,  // workbookCount(), workbook(i)
    Open,          // open(), openFromTemplate()
    Write,         // setValue(), setText(), setNumberFormat(), rename()
    Comment,       // addComment(), deleteComment()
    Activate,      // activate() of workbooks, sheets and cells
    Save,          // save(), saveAs()
    Show,          // setVisible()
};

// An in-memory spreadsheet application behind the same interface as the
// real one, with the behaviour the output relies on: workbooks made from a
// template are new and untitled, opening an open file returns it, sheet names
// match ignoring ASCII case, adding a comment where one exists fails, cells
// outside the sheet are refused, closed workbooks throw. Files live in memory
// (addFile, saveAs); a path that exists on disk but was never added opens as
// an empty workbook with one sheet.
class FakeSpreadsheet final : public SpreadsheetHost {
  public:
    // The size of a sheet, as in the real application.
    static constexpr int kMaxRow = 1048576;
    static constexpr int kMaxColumn = 1024;

    FakeSpreadsheet();
    ~FakeSpreadsheet() override;

    // The first connection starts the application, later ones attach.
    SpreadsheetConnection connect() override;

    // The next `times` calls of that kind throw SpreadsheetError.
    void failNext(FakeSpreadsheetFault fault, int times = 1);
    // The next call of that kind after `skip` others stops answering, as an
    // office busy with a dialog of its own does, until release(): the
    // calling thread waits (at most a minute).
    void stallNext(FakeSpreadsheetFault kind, int skip = 0);
    // A call waits for release().
    bool stalling() const;
    void release();
    // Every cell value written, in order: "Sheet R5C2=12.5" (a text as it
    // stands, a number shortest, an empty cell after "=").
    std::vector<std::string> cellsWritten() const;

    // The next `times` starts of the application fail (SpreadsheetStartError),
    // as an office that cannot be run does; a running one still attaches.
    void failStart(int times);
    // How often connect() tried to start the application.
    int startAttempts() const;
    // Ends the application: open workbooks are gone, the next connect starts it.
    void quit();

    void addFile(const std::filesystem::path& file, FakeBookContent content);
    bool hasFile(const std::filesystem::path& file) const;
    // Throws SpreadsheetError when there is no such file.
    FakeBookContent fileContent(const std::filesystem::path& file) const;

    void setDecimalSeparator(std::string separator);
    bool visible() const;
    bool running() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace quorix
