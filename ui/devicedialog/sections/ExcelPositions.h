#pragma once

// The position edits of the spreadsheet target. Each edit holds either the
// fixed coordinate of a cycle (the column when values go down a column, the
// row otherwise: tag 0) or the moving one (tag 1). A coordinate that is a
// column is shown as letters ("AB") unless the settings show columns as
// numbers.

#include <string>
#include <string_view>

namespace quorix {

// The longest texts an edit takes: three letters reach past the last column
// of a sheet, seven digits past its last row; neither can overflow.
inline constexpr int kMaxColumnLetters = 3;
inline constexpr int kMaxPositionDigits = 7;

// True when the edit of `tag` holds a column in the current direction
// (`colMode`: values go down a column).
bool PositionHoldsColumn(int tag, bool colMode);
// True when the edit shows letters (a column, and columns not as numbers).
bool PositionTakesLetters(int tag, bool colMode, bool colInNum);
// Whether the edit takes the typed character: capital letters where it
// shows letters, digits everywhere else.
bool PositionKeyAccepted(char32_t ch, int tag, bool colMode, bool colInNum);

// The edit's text for position n in the current direction.
std::string PositionText(int n, int tag, bool colMode, bool colInNum);
// The text again after the edit is left (or the direction changed): what
// it holds read as letters or digits, at least 1.
std::string NormalizedPosition(std::string_view text, int tag, bool colMode, bool colInNum);

// The hint of where the additional items of a value line end, when they go
// across the values' direction.
struct ZusatzHint {
    bool panelVisible = false;  // the additional items' direction choice
    bool hintVisible = false;
    std::string caption;
};
// `count`: additional items switched on; `colRow`: the values' column (or
// row); `zusatzColMode`: the additional items go along a row (one column
// each); `zusatzdaten`: the translated word for them.
ZusatzHint ZusatzDatenHint(int count, int colRow, bool colMode, bool zusatzColMode, bool colInNum,
                           const std::string& zusatzdaten);

}  // namespace quorix
