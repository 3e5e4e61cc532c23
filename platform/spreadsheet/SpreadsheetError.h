#pragma once

#include <stdexcept>
#include <string>

namespace quorix {

// Any failure of a spreadsheet call: the application is gone, a workbook was
// closed under us, a file cannot be opened, a cell is outside the sheet. The
// output catches it where it happens, logs the text and releases its objects.
class SpreadsheetError : public std::runtime_error {
  public:
    explicit SpreadsheetError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace quorix
