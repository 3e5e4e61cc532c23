#pragma once

// Column letters as the device and settings dialogs show spreadsheet
// coordinates ("A" is column 1, "Z" 26, "AA" 27).

#include <string>
#include <string_view>

namespace quorix {

// The last column of a sheet of the spreadsheet application ("AMJ").
inline constexpr int kXlsMaxColumn = 1024;

// Letters to the column number as text; characters other than "A" to "Z"
// add nothing. "0" for a text that names no column or one beyond the sheet.
std::string XlsABToNum(std::string_view letters);
// Column number (as text) to letters; empty for a number that is no column
// of the sheet (below 1, beyond kXlsMaxColumn, or no number), so a bad
// setting never turns into letters of some other column.
std::string XlsNumToAB(std::string_view number);

// A fixed coordinate as the dialogs show it: letters when it is a column
// (`colChecked`) and columns are not shown as numbers.
std::string IntToColRowStr(bool colChecked, int colRow, bool colInNum);
// A moving coordinate: letters when it is a column (values go along a row).
std::string IntToRowColStr(bool colChecked, int rowCol, bool colInNum);
// What the operator typed: empty gives 1, a leading digit a number (0 when
// it does not convert), letters a column.
int ColRowToInt(std::string_view text);

}  // namespace quorix
