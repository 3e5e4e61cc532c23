/*
 * Table tests for the pure functions of the box protocol: the request parser, the cleaning of
 * received text, and the formatting of the identification and value lines. Each parse row gives
 * the expected commands, the log entries, the unused rest and the stop reason, and the loop
 * compares them field by field.
 */
#include "engine/box/BoxProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorix {
namespace {

using K = BoxCommand::Kind;

// One parse row: the input, the commands in order, the log entries, the rest and the stop reason.
struct ParseCase {
    const char* input;
    std::vector<BoxCommand> commands;
    std::vector<std::string> log;
    const char* rest;
    BoxParseStop stop;
};

TEST(BoxProtocol, ParsesRequestsFrontToBack) {
    // Identify logs nothing, while every other used command logs its source text, and an unusable
    // pair is logged before the walk stops. "18" yields two requests because each digit is a
    // command of its own, and "D31" shows that the walk goes on after a two-character command. "9"
    // and "x" are held back like a half command.
    const std::vector<ParseCase> cases = {
        {"3", {{K::RequestChannel, 3}}, {"3"}, "", BoxParseStop::Done},
        {"0", {{K::RequestAll, 0}}, {"0"}, "", BoxParseStop::Done},
        {"18", {{K::RequestChannel, 1}, {K::RequestChannel, 8}}, {"1", "8"}, "", BoxParseStop::Done},
        {"i", {{K::Identify, 0}}, {}, "", BoxParseStop::Done},
        {"I", {{K::Identify, 0}}, {}, "", BoxParseStop::Done},
        {"O", {{K::LockSwitch, 0}}, {"O"}, "", BoxParseStop::Done},
        {"L", {{K::UnlockSwitch, 0}}, {"L"}, "", BoxParseStop::Done},
        {"D3", {{K::BlockChannel, 3}}, {"D3"}, "", BoxParseStop::Done},
        {"E8", {{K::UnblockChannel, 8}}, {"E8"}, "", BoxParseStop::Done},
        {"D0", {{K::BlockAll, 0}}, {"D0"}, "", BoxParseStop::Done},
        {"E0", {{K::UnblockAll, 0}}, {"E0"}, "", BoxParseStop::Done},
        {"D31", {{K::BlockChannel, 3}, {K::RequestChannel, 1}}, {"D31", "1"}, "", BoxParseStop::Done},
        // A lone first character of a two-character command waits.
        {"D", {}, {}, "D", BoxParseStop::NeedMore},
        {"2E", {{K::RequestChannel, 2}}, {"2"}, "E", BoxParseStop::NeedMore},
        // So does any other lone character: only a second one tells.
        {"x", {}, {}, "x", BoxParseStop::NeedMore},
        {"9", {}, {}, "9", BoxParseStop::NeedMore},
        // Unknown pairs stop the walk; what was used before stays used.
        {"xy", {}, {"xy"}, "xy", BoxParseStop::Unusable},
        {"1D9", {{K::RequestChannel, 1}}, {"1", "D9"}, "D9", BoxParseStop::Unusable},
        {"3x4", {{K::RequestChannel, 3}}, {"3", "x4"}, "x4", BoxParseStop::Unusable},
        {"d3", {}, {"d3"}, "d3", BoxParseStop::Unusable},
        {"l", {}, {}, "l", BoxParseStop::NeedMore},
        {"", {}, {}, "", BoxParseStop::Done},
    };
    for (const auto& c : cases) {
        // The input names the failing row in every message from this iteration.
        SCOPED_TRACE(c.input);
        const BoxParseResult r = ParseBoxRequests(c.input);
        EXPECT_EQ(r.commands, c.commands);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.rest, c.rest);
        EXPECT_EQ(r.stop, c.stop);
    }
}

// pending is the text held back from an earlier block and received is the new block. CR and LF are
// removed anywhere ("1\r2\n3" gives "123"). Spaces, tabs and control bytes such as \x01 are
// trimmed at both ends of the joined text but kept inside it ("1 2").
TEST(BoxProtocol, AppendingDropsLineEndsAndTrimsBothEnds) {
    const struct {
        const char* pending;
        const char* received;
        const char* expected;
    } cases[] = {
        {"", "3\r\n", "3"},   {"D", "3", "D3"},   {"", " 1 2 ", "1 2"},   {"", "\r\n\r\n", ""},
        {"", "\t0\x01", "0"}, {"D", "\r\n", "D"}, {"", "1\r2\n3", "123"}, {"x", " ", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(BoxAppendInput(c.pending, c.received), c.expected) << c.received;
}

TEST(BoxProtocol, IdentificationLine) {
    // The host's version text follows a fixed prefix, and CR LF ends the line.
    EXPECT_EQ(BoxIdentLine("4.2-7 / 01.10.2025"), "Quorix professional 4.2-7 / 01.10.2025\r\n");
}

TEST(BoxProtocol, ValueLines) {
    // A fixed local time, so the date and time columns are known: the default format turns it into
    // "04.03.2026" and "05:06:07".
    const LocalTime now{2026, 3, 4, 5, 6, 7, 0};
    FormatSettings format;  // dd.mm.yyyy, hh:nn:ss
    const tAdditionalItems none;
    tAdditionalItems all;
    // all turns on the five extra columns; some turns on only serial number and time, which shows
    // that a column left off leaves no empty tab.
    all.ZusatzBeschreibung = all.ZusatzSerNr = all.ZusatzTeileNr = all.ZusatzDatum = all.ZusatzZeit = true;
    tAdditionalItems some;
    some.ZusatzSerNr = some.ZusatzZeit = true;

    // As the expected lines show, a BoxValue holds the channel, the value text, the inch flag, the
    // description, the serial number and the part number. After the sign, the number is
    // zero-padded to eight characters ("1.5" becomes "000001.5"), and longer text is kept whole.
    // The unit is padded to six characters.
    const struct {
        BoxValue value;
        tAdditionalItems items;
        const char* expected;
    } cases[] = {
        {{3, "-1.234", false, "", 0, 0}, none, "3 MW -0001.234 mm    \r\n"},
        {{1, "12.5", true, "", 0, 0}, none, "1 MW +000012.5 inch  \r\n"},
        {{2, "+0.5", false, "", 0, 0}, none, "2 MW +000000.5 mm    \r\n"},
        // The sign may trail; a "+" anywhere wins over a "-".
        {{4, "1.5-", false, "", 0, 0}, none, "4 MW -000001.5 mm    \r\n"},
        {{4, "-1+5", false, "", 0, 0}, none, "4 MW +00000-15 mm    \r\n"},
        {{5, "123456789.123", false, "", 0, 0}, none, "5 MW +123456789.123 mm    \r\n"},
        {{6, "no data", false, "", 0, 0}, all, "6 TO 999999.99 mm    \r\n"},
        {{7, "", true, "", 0, 0}, none, "7 TO 999999.99 inch  \r\n"},
        {{8, "0.000", false, "Caliper 1", 4711, 123},
         all,
         "8 MW +0000.000 mm    \tCaliper 1\t00004711\t0000123\t04.03.2026\t05:06:07\r\n"},
        {{8, "0.000", false, "Caliper 1", 123456789, 12345678},
         some,
         "8 MW +0000.000 mm    \t123456789\t05:06:07\r\n"},
    };
    // The serial and part numbers are zero-padded to eight and seven digits, and wider numbers
    // such as 123456789 are kept whole. A value that is not a number, or is empty, gives the TO
    // line with no extra columns even when items ask for them.
    for (const auto& c : cases) EXPECT_EQ(BoxValueLine(c.value, c.items, now, format), c.expected);
}

}  // namespace
}  // namespace quorix
