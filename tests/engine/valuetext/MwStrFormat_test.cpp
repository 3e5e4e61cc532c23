/*
 * Checks how a raw value text becomes an output text and a number. The layout conversion trims the
 * text, moves or drops the sign, strips padding zeros and swaps the decimal separator, and it
 * leaves texts that are no number as they are. The comma helper only replaces characters. The
 * number reader accepts either separator, a trailing sign and a trailing unit, but gives failure
 * and 0 for anything ambiguous.
 */
#include "engine/valuetext/MwStrFormat.h"

#include <gtest/gtest.h>

#include <string>
#include "tests/support/CaseName.h"

namespace quorix {
namespace {

struct MakeCase {
    const char* in;
    char decSep;
    const char* out;
};

class MakeMwStrTest : public testing::TestWithParam<MakeCase> {};

TEST_P(MakeMwStrTest, LaysOutForTheOutput) {
    const MakeCase& c = GetParam();
    EXPECT_EQ(MakeMwStr(c.in, c.decSep), c.out) << '"' << c.in << "\" with '" << c.decSep << "'";
}

// Leading zeros are stripped only in texts with a separator. "0012.5" becomes "12,5", but "0012"
// and "000" stay. One zero is kept before the separator, so "00.5" becomes "0.5".
INSTANTIATE_TEST_SUITE_P(Table, MakeMwStrTest,
                         testing::Values(
                             // Separators, both ways.
                             MakeCase{"1,5", '.', "1.5"}, MakeCase{"1.5", ',', "1,5"},
                             MakeCase{"1,5", ',', "1,5"}, MakeCase{"1.5", '.', "1.5"},
                             // A separator other than "." and "," converts nothing.
                             MakeCase{"1,5", ';', "1,5"}, MakeCase{"1.5", '\0', "1.5"},
                             // Signs: "+" goes, a trailing "-" moves to the front.
                             MakeCase{"+0012.345", '.', "12.345"}, MakeCase{"12.5-", '.', "-12.5"},
                             MakeCase{"-0012,5", '.', "-12.5"}, MakeCase{"-0012.5", ',', "-12,5"},
                             MakeCase{"+12", '.', "12"},
                             // Leading zeros go only while more than one digit stands before the separator.
                             MakeCase{"00.5", '.', "0.5"}, MakeCase{"0.5", '.', "0.5"},
                             MakeCase{"0012", '.', "0012"}, MakeCase{"000", ',', "000"},
                             MakeCase{"0012.5", ',', "12,5"}, MakeCase{".5", '.', ".5"},
                             // The dashes of a gauge out of range stay.
                             MakeCase{"-.--", '.', "-.--"},
                             // Blanks and control characters at both ends are trimmed.
                             MakeCase{"  +0012.345\r\n", '.', "12.345"}, MakeCase{"\t12.5 ", ',', "12,5"},
                             // Texts that are no number come back trimmed and otherwise unchanged.
                             MakeCase{"ERR6", '.', "ERR6"}, MakeCase{"  no data ", '.', "no data"},
                             MakeCase{"12.5 mm", ',', "12.5 mm"},
                             MakeCase{"12\xC2\xB0"
                                      "34'56\"",
                                      '.',
                                      "12\xC2\xB0"
                                      "34'56\""},
                             MakeCase{"", '.', ""}, MakeCase{" \r\n", '.', ""}), quorix::test::CaseName());

// Every comma becomes a point, including one before a letter. Points, blanks and signs are left
// alone, and nothing is trimmed.
TEST(ChangeKommaToPunkt, ReplacesEveryCommaOnly) {
    EXPECT_EQ(ChangeKommaToPunkt("1,5"), "1.5");
    EXPECT_EQ(ChangeKommaToPunkt("1,2,3 ,x"), "1.2.3 .x");
    EXPECT_EQ(ChangeKommaToPunkt("+012.5"), "+012.5");
}

struct NumberCase {
    const char* in;
    bool ok;
    double value;
};

class ValueTextToNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ValueTextToNumberTest, ReadsOnlyWholeNumbers) {
    const NumberCase& c = GetParam();
    // ok starts opposite to the expected flag, which proves the call sets it on both outcomes
    // rather than leaving it untouched.
    bool ok = !c.ok;
    const double value = ValueTextToNumber(c.in, ok);
    EXPECT_EQ(ok, c.ok) << '"' << c.in << '"';
    EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.in << '"';
}

// A trailing minus is read as the sign, and a unit after a blank is ignored. A second separator, a
// thousands separator, a doubled sign or a lone sign makes the text no number, and the result is
// 0.
INSTANTIATE_TEST_SUITE_P(Table, ValueTextToNumberTest,
                         testing::Values(NumberCase{"12.5", true, 12.5}, NumberCase{"12,5", true, 12.5},
                                         NumberCase{" +012.50 mm", true, 12.5},
                                         NumberCase{"-0,75", true, -0.75}, NumberCase{"12.5-", true, -12.5},
                                         NumberCase{"0", true, 0.0}, NumberCase{"-.--", false, 0.0},
                                         NumberCase{"", false, 0.0}, NumberCase{"mm", false, 0.0},
                                         NumberCase{"-", false, 0.0}, NumberCase{"1.2.3", false, 0.0},
                                         NumberCase{"--5", false, 0.0}, NumberCase{"1,234.5", false, 0.0},
                                         NumberCase{"no data", false, 0.0}), quorix::test::CaseName());

// Four hundred nines exceed the largest double, and the reader reports failure with 0 rather than
// returning an overflowed value.
TEST(ValueTextToNumber, OverlongDigitRunsAreNoNumber) {
    bool ok = true;
    EXPECT_EQ(ValueTextToNumber(std::string(400, '9'), ok), 0.0);
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace quorix
