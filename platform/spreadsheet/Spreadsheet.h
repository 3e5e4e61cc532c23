#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/spreadsheet/Workbook.h"

namespace quorix {

// The cell that has the cursor in the active workbook.
struct ActiveCell {
    std::unique_ptr<Worksheet> sheet;
    CellPos pos;
};

// The running spreadsheet application as seen through one connection. The
// output connects for each value and drops this object afterwards; the
// application and its workbooks stay. Every call may throw SpreadsheetError.
class Spreadsheet {
  public:
    virtual ~Spreadsheet() = default;

    // The decimal separator of the application's locale. The output writes
    // "." regardless; asking is also a cheap proof that the application answers.
    virtual std::string decimalSeparator() const = 0;

    // The open workbooks, 1-based, in a stable order.
    virtual int workbookCount() const = 0;
    virtual std::unique_ptr<Workbook> workbook(int index) const = 0;

    // A new, unsaved workbook made from a template file.
    virtual std::unique_ptr<Workbook> openFromTemplate(const std::filesystem::path& templateFile) = 0;
    // The workbook of a file; the open one when it is open already.
    virtual std::unique_ptr<Workbook> open(const std::filesystem::path& file) = 0;

    // Nothing when no workbook is active.
    virtual std::optional<ActiveCell> activeCell() const = 0;

    // Shows (or hides) the application's workbook windows.
    virtual void setVisible(bool visible) = 0;
};

// How connect() reached the application.
enum class SpreadsheetReach {
    Attached,  // it was running and answered at once
    Started,   // we ran it: it started, or a running one took our request over
};

struct SpreadsheetConnection {
    std::unique_ptr<Spreadsheet> app;
    SpreadsheetReach reach = SpreadsheetReach::Attached;
};

// "A running instance first": attaches to the running application or starts
// one. Throws SpreadsheetError when neither works within the host's bound.
class SpreadsheetHost {
  public:
    virtual ~SpreadsheetHost() = default;
    virtual SpreadsheetConnection connect() = 0;
    // True while connect() waits for an application it started whose
    // process still runs: it is coming up, however slowly, and the host
    // bounds that wait itself. Callable from any thread.
    virtual bool starting() const { return false; }
};

}  // namespace quorix
