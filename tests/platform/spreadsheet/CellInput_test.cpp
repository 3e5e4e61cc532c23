#include "platform/spreadsheet/CellInput.h"

#include <gtest/gtest.h>

#include <random>
#include "tests/support/CaseName.h"

namespace quorix {
namespace {

struct NumberCase {
    const char* input;
    double expected;
};

class CellInputNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(CellInputNumbers, BecomeNumbersInPointNotation) {
    const CellValue v = interpretCellInput(GetParam().input);
    ASSERT_TRUE(std::holds_alternative<double>(v)) << GetParam().input;
    EXPECT_DOUBLE_EQ(std::get<double>(v), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Table, CellInputNumbers,
                         testing::Values(NumberCase{"12.345", 12.345}, NumberCase{"-0.004", -0.004},
                                         NumberCase{"+7", 7}, NumberCase{"  3.5 ", 3.5},
                                         NumberCase{"\t42\t", 42}, NumberCase{".5", 0.5},
                                         NumberCase{"-.25", -0.25}, NumberCase{"5.", 5},
                                         NumberCase{"1e-3", 0.001}, NumberCase{"2.5E+2", 250},
                                         NumberCase{"0", 0},
                                         // Times and angles in days, as a spreadsheet keeps them.
                                         NumberCase{"12:00", 0.5}, NumberCase{"6:00:00", 0.25},
                                         NumberCase{"-12:30:15", -(12 * 3600 + 30 * 60 + 15) / 86400.0},
                                         NumberCase{"359:59:59.5", (359 * 3600 + 59 * 60 + 59.5) / 86400.0},
                                         NumberCase{"0:00:30", 30 / 86400.0}), quorix::test::CaseName());

class CellInputTexts : public testing::TestWithParam<const char*> {};

TEST_P(CellInputTexts, StayTextsAsGiven) {
    const CellValue v = interpretCellInput(GetParam());
    ASSERT_TRUE(std::holds_alternative<std::string>(v)) << GetParam();
    EXPECT_EQ(std::get<std::string>(v), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, CellInputTexts,
                         testing::Values(
                             // Formulas never compute.
                             "=1+1", "=HYPERLINK(\"x\")", "+A1", "-A1", "@SUM(A1)",
                             // A comma is not our decimal separator.
                             "12,5", "1,234.5",
                             // What from_chars would take but a spreadsheet input is not.
                             "inf", "nan", "0x1A", "1e", "1e+", ".", "-", "+", "1.2.3", "--1",
                             // Out of range.
                             "1e400",
                             // Times with minutes or seconds that are not two digits below 60.
                             "12:60", "12:5", "12:05:7", "12:05:60", "12:05:07.", ":30", "12:",
                             // Gauge texts.
                             "no data", "OK", " 12.3 mm", "ON "), quorix::test::CaseName());

TEST(CellInput, BlankInputClearsTheCell) {
    for (const char* blank : {"", " ", "\t \t"}) {
        EXPECT_TRUE(isEmpty(interpretCellInput(blank))) << '"' << blank << '"';
    }
}

// Outside bytes reach this from gauges and scanners: whatever arrives, the
// result is a finite number, a text equal to the input, or empty.
TEST(CellInput, RandomBytesNeverBreakTheRules) {
    const std::string alphabet = "0123456789+-.eE: \t,xAn=\xC3\xA4";
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 100; ++i) {
            std::string input(rng() % 16, ' ');
            for (char& c : input) c = alphabet[rng() % alphabet.size()];
            const CellValue v = interpretCellInput(input);
            if (const auto* d = std::get_if<double>(&v)) {
                EXPECT_TRUE(std::isfinite(*d)) << input;
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                EXPECT_EQ(*s, input);
            } else {
                EXPECT_EQ(input.find_first_not_of(" \t"), std::string::npos) << input;
            }
        }
    }
}

}  // namespace
}  // namespace quorix
