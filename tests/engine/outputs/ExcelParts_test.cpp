/*
 * Tests the helpers behind the spreadsheet output's workbook ids and column names. A workbook id
 * is the product name followed by a millisecond count, and two ids are compared by whole seconds.
 * Column numbers are turned into letters and back, up to column 1024. The dialog-text helpers read
 * and write a column or row as either digits or letters.
 */
#include <gtest/gtest.h>

#include "engine/outputs/ExcelBookId.h"
#include "engine/outputs/ExcelColumns.h"

namespace quorix {
namespace {

// A fractional count is cut to whole milliseconds, and a negative one gives 0.
TEST(ExcelBookId, IsTheProductNameAndTheMilliseconds) {
    EXPECT_EQ(NewExcelBookId(46005123456789.4L), "Quorix46005123456789");
    EXPECT_EQ(NewExcelBookId(-5.0L), "Quorix0");
}

// Ids compare by milliseconds divided by 1000: 46005123457000 gives second 46005123457 and
// 46005123456999 gives second 46005123456, so the first is newer.
TEST(ExcelBookId, ComparesInWholeSeconds) {
    struct Case {
        const char* id;
        const char* than;
        bool newer;
    };
    const Case cases[] = {
        {"Quorix46005123457000", "Quorix46005123456999", true},   // the next second
        {"Quorix46005123456999", "Quorix46005123456000", false},  // the same second
        {"Quorix46005123456000", "Quorix46005123457000", false},
        {"Quorix46005123456000", "", true},                 // no previous id
        {"Quorix46005123456000", "somebody's note", true},  // unreadable counts as oldest
        {"somebody's note", "", false},                     // never newer
        {"Quorix", "", false},
        {"Quorix99999999999999999999999", "", false},  // beyond 64 bits
        {"Quorix-1000", "", false},
        {"Quorix18446744073709551615", "Quorix18446744073709550615", true},
    };
    // Both ids go into the failure message so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(ExcelBookIdNewer(c.id, c.than), c.newer) << c.id << " / " << c.than;
}

TEST(ExcelBookId, UsableComments) {
    EXPECT_TRUE(UsableExcelBookId(std::string("Quorix1")));
    EXPECT_FALSE(UsableExcelBookId(std::string("X")));
    EXPECT_FALSE(UsableExcelBookId(std::string()));
    EXPECT_FALSE(UsableExcelBookId(std::nullopt));
}

// Each pair is checked in both directions; 1024 ("AMJ") is the highest column accepted.
TEST(ExcelColumns, LettersAndNumbers) {
    const std::pair<const char*, const char*> both[] = {{"1", "A"},    {"26", "Z"},    {"27", "AA"},
                                                        {"52", "AZ"},  {"53", "BA"},   {"256", "IV"},
                                                        {"702", "ZZ"}, {"703", "AAA"}, {"1024", "AMJ"}};
    for (const auto& [number, letters] : both) {
        EXPECT_EQ(XlsNumToAB(number), letters);
        EXPECT_EQ(XlsABToNum(letters), number);
    }
}

TEST(ExcelColumns, NumbersBeyondTheSheetAreRefused) {
    for (const char* n : {"0", "-1", "1025", "99999999999", "", "12a", "A"})
        EXPECT_EQ(XlsNumToAB(n), "") << n;
    // "AMK" is 1*676 + 13*26 + 11 = 1025, one past the last column, so it gives "0".
    EXPECT_EQ(XlsABToNum("AMK"), "0");
    EXPECT_EQ(XlsABToNum("ZZZZZZZZZZZZZZZZ"), "0");
    EXPECT_EQ(XlsABToNum("a1B"), "2");  // other characters add nothing
}

// Empty text reads as 1, mixed text as 0; IntToRowColStr reverses the meaning of its first flag
// compared with IntToColRowStr.
TEST(ExcelColumns, DialogTexts) {
    EXPECT_EQ(ColRowToInt(""), 1);
    EXPECT_EQ(ColRowToInt("12"), 12);
    EXPECT_EQ(ColRowToInt("12x"), 0);
    EXPECT_EQ(ColRowToInt("AB"), 28);
    EXPECT_EQ(IntToColRowStr(true, 28, false), "AB");
    EXPECT_EQ(IntToColRowStr(true, 28, true), "28");
    EXPECT_EQ(IntToColRowStr(false, 28, false), "28");
    EXPECT_EQ(IntToRowColStr(false, 3, false), "C");
    EXPECT_EQ(IntToRowColStr(true, 3, false), "3");
}

}  // namespace
}  // namespace quorix
