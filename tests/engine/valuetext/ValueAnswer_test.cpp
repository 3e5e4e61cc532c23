/*
 * Checks the answer filters that work on a catalogue row. One cleans a raw gauge answer down to
 * its value. One decides whether an answer is plausible from the row's position, text and length
 * tests. One recognises end characters.
 */
#include "engine/valuetext/ValueAnswer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/catalogue/DeviceCatalogue.h"

namespace quorix {
namespace {

// Looks up a built-in catalogue entry by interface kind and cable name. It checks that the entry
// found carries the cable name asked for.
const rDeviceDescr& Row(tInterfaceType_ kind, const char* kabelKennung) {
    const tDeviceDescr* descr = tDeviceCatalogue::BuiltIn().Find(kind, kabelKennung);
    EXPECT_EQ(descr->Data.KabelKennung, kabelKennung);
    return descr->Data;
}

struct CleanCase {
    const char* what;
    const char* kabelKennung;
    // Holds the device type text and the roughness flag; it is left empty for ordinary devices.
    tAnswerDevice device;
    std::string in;
    std::string out;
};

class CleanAntwortTest : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanAntwortTest, KeepsTheValue) {
    const CleanCase& c = GetParam();
    EXPECT_EQ(CleanAntwort(c.in, Row(itFTD2USB, c.kabelKennung), c.device), c.out) << c.what;
}

// On the Opto cable only a leading letter or blank is stripped; a sign, digit or separator is
// kept, and a VT40 device keeps the letter too. End characters survive while other control
// characters go, and bytes above 'z' go as well, braces included. A roughness device keeps the
// first token that reads as a number, or the whole text when there is no blank.
INSTANTIATE_TEST_SUITE_P(
    Table, CleanAntwortTest,
    testing::Values(
        CleanCase{"opto status letter goes", "Opto", {}, "A+0012.50", "+0012.50"},
        CleanCase{"opto blank goes", "Opto", {}, " 0012.50", "0012.50"},
        CleanCase{"opto sign stays", "Opto", {}, "-0012.50", "-0012.50"},
        CleanCase{"opto leading digit is part of the value", "Opto", {}, "12.5", "12.5"},
        CleanCase{"opto leading separator is part of the value", "Opto", {}, ".5", ".5"},
        CleanCase{"opto cable of the VT40 keeps its first character",
                  "Opto",
                  {"Rivulan VT40", false},
                  "A12",
                  "A12"},
        CleanCase{"other cables keep their first character", "Opto Duplex", {}, "A12", "A12"},
        CleanCase{"end characters stay, other controls go",
                  "Opto Duplex",
                  {},
                  "1\x01"
                  "2\r\n",
                  "12\r"},
        CleanCase{"bytes above z go", "Opto Duplex", {}, "12.5 \xB5m{}", "12.5 m"},
        CleanCase{
            "roughness: first numeric token", "Opto Duplex", {"Rivulan H 520", true}, "Ra 0.123 um", "0.123"},
        CleanCase{"roughness: no numeric token before a blank",
                  "Opto Duplex",
                  {"Rivulan H 520", true},
                  "Ra xx 1.5",
                  "1.5"},
        CleanCase{"roughness: no blank", "Opto Duplex", {"Rivulan H 520", true}, "1.5", "1.5"},
        CleanCase{"empty", "Opto", {}, "", ""}),
    [](const testing::TestParamInfo<CleanCase>& info) { return "case" + std::to_string(info.index); });

struct PlausCase {
    const char* what;
    int plausPos;
    const char* plausStr;
    int plausLen;
    const char* answer;
    bool plausible;
};

class AntwortPlausibelTest : public testing::TestWithParam<PlausCase> {};

TEST_P(AntwortPlausibelTest, Decides) {
    const PlausCase& c = GetParam();
    // Only the three plausibility fields are set, so the decision rests on them alone and not on
    // any catalogue data.
    rDeviceDescr descr;
    descr.AntwortPlausPos = c.plausPos;
    descr.AntwortPlausStr = c.plausStr;
    descr.AntwortPlausLen = c.plausLen;
    EXPECT_EQ(AntwortPlausibel(c.answer, descr), c.plausible) << c.what;
}

// A blank or empty answer always fails, and with no test set anything else passes. A position test
// needs the text at that 1-based position and ignores the length. Without a position the length
// test applies, and it must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, AntwortPlausibelTest,
    testing::Values(PlausCase{"blank answer", 0, "", 0, "   ", false},
                    PlausCase{"empty answer", 0, "", 0, "", false}, PlausCase{"no test", 0, "", 0, "x", true},
                    PlausCase{"text at position", 3, "mm", 0, "1 mm 5", true},
                    PlausCase{"text ends the answer", 3, "mm", 0, "1 mm", true},
                    PlausCase{"text elsewhere", 2, "mm", 0, "1 mm", false},
                    PlausCase{"answer too short", 3, "mm", 0, "1 m", false},
                    PlausCase{"position wins over length", 1, "+", 15, "+1", true},
                    PlausCase{"text without position: length test", 0, "mm", 4, "1 mm", true},
                    PlausCase{"exact length", 0, "", 15, "+00012.34 mm   ", true},
                    PlausCase{"one short", 0, "", 15, "+00012.34 mm  ", false},
                    PlausCase{"one long", 0, "", 15, "+00012.34 mm    ", false}),
    [](const testing::TestParamInfo<PlausCase>& info) { return "case" + std::to_string(info.index); });

// For the Opto row both a carriage return and a semicolon count as end characters, and a line feed
// does not.
TEST(IsEndChar, PartAndFullEnds) {
    const rDeviceDescr& opto = Row(itFTD2USB, "Opto");
    EXPECT_TRUE(IsEndChar('\r', opto));
    EXPECT_TRUE(IsEndChar(';', opto));
    EXPECT_FALSE(IsEndChar('\n', opto));
}

}  // namespace
}  // namespace quorix
