/*
 * Checks the dialog's rules for Excel position edits: which keys an edit accepts, how its text is
 * rewritten when the edit is left, and the hint for where the additional items end. The edit's
 * `tag` (0 or 1) together with the column mode decides whether it holds a column in capital
 * letters or a number. Columns-as-numbers makes every edit take digits.
 */
#include "ui/devicedialog/sections/ExcelPositions.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

// `lettersAccepted` is the expected answer for capital letters; digits are expected to get the
// opposite answer.
struct KeyCase {
    const char* name;
    int tag;
    bool colMode;
    bool colInNum;
    bool lettersAccepted;
};

class PositionKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Tag 0 holds letters in column mode and tag 1 holds letters in row mode; with `colInNum` neither
// edit holds letters. Lower case and '-' are refused in every case.
TEST_P(PositionKeyTest, ColumnsTakeCapitalLettersEverythingElseDigits) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(PositionKeyAccepted(U'A', c.tag, c.colMode, c.colInNum), c.lettersAccepted);
    EXPECT_EQ(PositionKeyAccepted(U'Z', c.tag, c.colMode, c.colInNum), c.lettersAccepted);
    EXPECT_EQ(PositionKeyAccepted(U'5', c.tag, c.colMode, c.colInNum), !c.lettersAccepted);
    EXPECT_FALSE(PositionKeyAccepted(U'a', c.tag, c.colMode, c.colInNum));
    EXPECT_FALSE(PositionKeyAccepted(U'-', c.tag, c.colMode, c.colInNum));
}

INSTANTIATE_TEST_SUITE_P(Edits, PositionKeyTest,
                         ::testing::Values(KeyCase{"ColumnEditInColumnMode", 0, true, false, true},
                                           KeyCase{"RowEditInColumnMode", 1, true, false, false},
                                           KeyCase{"Tag0InRowMode", 0, false, false, false},
                                           KeyCase{"Tag1InRowMode", 1, false, false, true},
                                           KeyCase{"ColumnsAsNumbers", 0, true, true, false},
                                           KeyCase{"ColumnsAsNumbersRowMode", 1, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// `typed` is the edit's text and `shown` the text expected once the edit is left under the given
// tag and modes.
struct TextCase {
    const char* name;
    const char* typed;
    int tag;
    bool colMode;
    bool colInNum;
    const char* shown;
};

class NormalizedPositionTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NormalizedPositionTest, LeavingAnEditShowsThePositionInTheDirection) {
    const TextCase& c = GetParam();
    // Letters and numbers convert both ways with A as 1, so AB is 1*26+2 = 28. Empty text, 0 and
    // values past the sheet give the first position rather than overflowing.
    EXPECT_EQ(NormalizedPosition(c.typed, c.tag, c.colMode, c.colInNum), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, NormalizedPositionTest,
                         ::testing::Values(TextCase{"LettersStay", "AB", 0, true, false, "AB"},
                                           // The same edit after switching to rows holds a row.
                                           TextCase{"LettersBecomeANumber", "AB", 0, false, false, "28"},
                                           TextCase{"NumberBecomesLetters", "28", 1, false, false, "AB"},
                                           TextCase{"ColumnsAsNumbers", "AB", 0, true, true, "28"},
                                           TextCase{"EmptyIsOne", "", 0, true, false, "A"},
                                           TextCase{"ZeroIsOne", "0", 1, true, false, "1"},
                                           TextCase{"LastColumn", "AMJ", 0, true, false, "AMJ"},
                                           // Past the sheet's last column: no overflow, the first column.
                                           TextCase{"BeyondTheSheet", "ZZZZZZZZZZZZZZ", 0, true, false, "A"},
                                           TextCase{"HugeNumber", "99999999999999999999", 1, true, false,
                                                    "1"},
                                           TextCase{"LastRow", "1048576", 1, true, false, "1048576"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The caption's end is the start position plus the item count. Column 7 (G) plus 3 gives 10, shown
// as J. Row 4 plus 2 gives 6, shown as a number.
TEST(ZusatzHintTest, ShowsWhereTheAdditionalItemsEnd) {
    // Values in column G, three items across in the rows: up to column J.
    ZusatzHint h = ZusatzDatenHint(3, 7, true, false, false, "Zusatzdaten");
    EXPECT_TRUE(h.panelVisible);
    EXPECT_TRUE(h.hintVisible);
    EXPECT_EQ(h.caption, ".. J (Zusatzdaten)");
    // Same direction: no hint.
    h = ZusatzDatenHint(3, 7, true, true, false, "Zusatzdaten");
    EXPECT_TRUE(h.panelVisible);
    EXPECT_FALSE(h.hintVisible);
    // Rows: a row number.
    h = ZusatzDatenHint(2, 4, false, true, false, "Extra");
    EXPECT_TRUE(h.hintVisible);
    EXPECT_EQ(h.caption, ".. 6 (Extra)");
    // No items: neither.
    h = ZusatzDatenHint(0, 7, true, false, false, "Zusatzdaten");
    // A count of 0 hides the panel as well as the hint, whatever the other arguments are.
    EXPECT_FALSE(h.panelVisible);
    EXPECT_FALSE(h.hintVisible);
}

}  // namespace
}  // namespace quorix
