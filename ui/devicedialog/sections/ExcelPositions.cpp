/*
 * Decides for each position edit whether it holds a column and which keys it takes, and builds its
 * text through the ExcelColumns helpers.
 */
#include "ui/devicedialog/sections/ExcelPositions.h"

#include <algorithm>

#include "engine/outputs/ExcelColumns.h"

namespace quorix {

bool PositionHoldsColumn(int tag, bool colMode) {
    // Tag 0 holds the column exactly when values go down a column. With colMode false, it is tag 1
    // that holds the column.
    return (tag == 0) == colMode;
}

bool PositionTakesLetters(int tag, bool colMode, bool colInNum) {
    return !colInNum && PositionHoldsColumn(tag, colMode);
}

bool PositionKeyAccepted(char32_t ch, int tag, bool colMode, bool colInNum) {
    if (PositionTakesLetters(tag, colMode, colInNum)) return ch >= U'A' && ch <= U'Z';
    return ch >= U'0' && ch <= U'9';
}

std::string PositionText(int n, int tag, bool colMode, bool colInNum) {
    return tag == 1 ? IntToRowColStr(colMode, n, colInNum) : IntToColRowStr(colMode, n, colInNum);
}

std::string NormalizedPosition(std::string_view text, int tag, bool colMode, bool colInNum) {
    // Whatever ColRowToInt returns below 1, for example for an empty text, is shown as position 1.
    return PositionText(std::max(ColRowToInt(text), 1), tag, colMode, colInNum);
}

ZusatzHint ZusatzDatenHint(int count, int colRow, bool colMode, bool zusatzColMode, bool colInNum,
                           const std::string& zusatzdaten) {
    ZusatzHint h;
    h.panelVisible = count > 0;
    h.hintVisible = count > 0 && colMode != zusatzColMode;
    h.caption = ".. " + IntToColRowStr(colMode, count + colRow, colInNum) + " (" + zusatzdaten + ")";
    return h;
}

}  // namespace quorix
