#pragma once

// An office that has stopped answering (a hung spreadsheet application):
// connect() waits until the test lets it go on, behind the program's own
// threaded host, so every wait for the spreadsheet is a real one.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <variant>

#include "platform/spreadsheet/Spreadsheet.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"

namespace quorix {

// The spreadsheet application, not answering connect() until released.
class StoppedOffice final : public SpreadsheetHost {
  public:
    SpreadsheetConnection connect() override {
        {
            std::unique_lock lock(mutex_);
            // Bounded, so a test that failed before letting it go on still
            // ends rather than hanging in the host's destructor.
            released_.wait_for(lock, std::chrono::seconds(30), [&] { return !stopped_; });
        }
        return fake_.connect();
    }
    // Workbooks made and cells written in the office: through `host`, the
    // program's own road to it, so no call runs beside the program's.
    static bool holdsValue(SpreadsheetHost& host, const std::string& workbook, double value) {
        const SpreadsheetConnection office = host.connect();
        for (int b = 1; b <= office.app->workbookCount(); ++b) {
            const auto book = office.app->workbook(b);
            if (book->path().filename() != workbook) continue;
            for (int s = 1; s <= book->sheetCount(); ++s) {
                const auto sheet = book->sheet(s);
                for (int row = 1; row <= 30; ++row)
                    for (int column = 1; column <= 10; ++column) {
                        const CellValue v = sheet->value({row, column});
                        if (const double* d = std::get_if<double>(&v); d && *d == value) return true;
                    }
            }
        }
        return false;
    }
    void stop(bool on) {
        {
            std::lock_guard lock(mutex_);
            stopped_ = on;
        }
        released_.notify_all();
    }

  private:
    FakeSpreadsheet fake_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopped_ = false;
};

}  // namespace quorix
