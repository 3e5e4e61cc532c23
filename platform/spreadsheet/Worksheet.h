#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/spreadsheet/CellValue.h"

namespace quorix {

// One worksheet of an open workbook. Every call may throw SpreadsheetError,
// also when the workbook was closed in the meantime.
class Worksheet {
  public:
    virtual ~Worksheet() = default;

    virtual std::string name() const = 0;
    virtual void rename(std::string_view name) = 0;
    // Shows this sheet in its workbook's window.
    virtual void activate() = 0;

    virtual CellValue value(CellPos pos) const = 0;
    // The text as the cell shows it, with its number format applied.
    virtual std::string text(CellPos pos) const = 0;
    // Puts a text as typed input (see interpretCellInput); never a formula.
    virtual void setValue(CellPos pos, std::string_view input) = 0;
    // Puts a text that stays a text ("007" keeps its zeros).
    virtual void setText(CellPos pos, std::string_view text) = 0;

    // Number format codes in the English notation ("0.000", "[h]:mm").
    virtual void setNumberFormat(CellPos pos, std::string_view code) = 0;
    // The code as the application keeps it (Calc writes its letters in upper case).
    virtual std::string numberFormat(CellPos pos) const = 0;

    // The comment text, or nothing when the cell has none (an empty comment
    // counts as none).
    virtual std::optional<std::string> comment(CellPos pos) const = 0;
    // Adds a comment; throws when the cell already has one, so a caller that
    // means to replace it deletes it first.
    virtual void addComment(CellPos pos, std::string_view text) = 0;
    // Removes the cell's comment; nothing happens when it has none.
    virtual void deleteComment(CellPos pos) = 0;

    // Makes the cell the active (selected) cell, showing its sheet.
    virtual void activateCell(CellPos pos) = 0;
};

}  // namespace quorix
