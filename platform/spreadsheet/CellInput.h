#pragma once

#include <string_view>

#include "platform/spreadsheet/CellValue.h"

namespace quorix {

// How a text put into a cell is taken, the same for every backend: a decimal
// number in "." notation ("-12.345", "1e-3") or a time of day or an angle
// ("12:30", "-12:30:15.5") becomes a number (times in days); an empty or blank
// text clears the cell; anything else stays the text as given. It never
// becomes a formula, so a text from a gauge or a barcode cannot compute or
// reach other cells. The process locale plays no part.
CellValue interpretCellInput(std::string_view text);

}  // namespace quorix
