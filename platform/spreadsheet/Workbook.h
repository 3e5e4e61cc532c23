#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/spreadsheet/Worksheet.h"

namespace quorix {

// An open workbook. Every call may throw SpreadsheetError.
class Workbook {
  public:
    virtual ~Workbook() = default;

    // The file name with its extension ("Parts.xls"), or the title of a
    // workbook that was never saved.
    virtual std::string name() const = 0;
    // The file it was loaded from or saved to; empty when never saved.
    virtual std::filesystem::path path() const = 0;

    virtual int sheetCount() const = 0;
    // 1-based; throws when out of range.
    virtual std::unique_ptr<Worksheet> sheet(int index) const = 0;
    // The first sheet whose name equals `name` ignoring ASCII case; null when none.
    virtual std::unique_ptr<Worksheet> findSheet(std::string_view name) const = 0;
    // A new sheet with a free default name, appended after the last one so
    // that the first sheet stays the first.
    virtual std::unique_ptr<Worksheet> addSheet() = 0;

    // Brings the workbook's window to the front and makes it the active one.
    virtual void activate() = 0;

    // Stores to path(); throws for a workbook that was never saved.
    virtual void save() = 0;
    // Stores in the format of the extension: .xls, .xlt, .xlsx, .ods, .ots.
    // The workbook then belongs to that file.
    virtual void saveAs(const std::filesystem::path& file) = 0;
    // Closes without asking; later calls on it and its sheets throw.
    virtual void close() = 0;
};

}  // namespace quorix
