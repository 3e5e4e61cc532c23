/*
 * Checks the FM2 line rules and the line buffer without a cable: how a received line is
 * classified, which command text, answer rule and wait each action has, and when a collected
 * answer is complete. It also checks how a request interval in seconds becomes two byte factors,
 * and how tFM2LineBuffer cuts a byte stream into lines. The buffer tests feed bytes with Append
 * and drain lines with TakeLine. They check its bounds and that every byte is taken, dropped or
 * still held.
 */
#include "links/fm2/FM2LineProtocol.h"

#include <gtest/gtest.h>

#include <random>

#include "links/fm2/FM2LineBuffer.h"

namespace quorix {
namespace {

// A value line needs an eight-character Id, a blank as ninth character and at least two more
// characters, so "SN000001 1" (10 characters) is Other while "SN000001 12" (11) is a Value. The
// value keeps everything after the blank, units and blanks included. A configuration line is a
// nonempty Id before KONFIG, with or without a blank between, and has no value.
TEST(FM2LineProtocol, LinesAreClassified) {
    const struct {
        const char* line;
        FM2LineKind kind;
        const char* id;
        const char* value;
    } cases[] = {
        {"SN000001 0.125", FM2LineKind::Value, "SN000001", "0.125"},
        {"SN000001 -12.5 mm", FM2LineKind::Value, "SN000001", "-12.5 mm"},
        {"SN000001 12", FM2LineKind::Value, "SN000001", "12"},
        {"SN000001 1", FM2LineKind::Other, "", ""},             // 10 characters: no value
        {"SN000001   ", FM2LineKind::Value, "SN000001", "  "},  // 11 characters: a blank value
        {"SN0000011.25", FM2LineKind::Other, "", ""},           // no blank as 9th character
        {"SN00001 1.25", FM2LineKind::Other, "", ""},           // 7-character Id
        {"", FM2LineKind::Other, "", ""},
        {"OK", FM2LineKind::Other, "", ""},
        {"EK3", FM2LineKind::Other, "", ""},
        {"SN000001 KONFIG", FM2LineKind::Config, "SN000001", ""},
        {"SN000001KONFIG", FM2LineKind::Config, "SN000001", ""},
        {"AB KONFIG", FM2LineKind::Config, "AB", ""},
        {"KONFIG", FM2LineKind::Other, "", ""},  // no Id
        {" KONFIG", FM2LineKind::Other, "", ""},
    };
    for (const auto& c : cases) {
        const FM2Line line = ParseFM2Line(c.line);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        EXPECT_EQ(line.id, c.id) << c.line;
        EXPECT_EQ(line.value, c.value) << c.line;
    }
}

// Commands are built for Id SN000001 and an interval of 10 s. In this table only the request and
// shutdown commands carry the Id, only the interval command uses the seconds, and actions that
// send nothing have empty text.
TEST(FM2LineProtocol, CommandsAnswersAndWaits) {
    const struct {
        tFM2Action action;
        const char* command;
        FM2AnswerRule rule;
        std::uint32_t waitMs;
    } cases[] = {
        {tFM2Action::eaStartConfig, "KE", FM2AnswerRule::EqualsOk, 2000},
        {tFM2Action::eaReadSetup, "GET", FM2AnswerRule::MoreThan3Lines, 2000},
        {tFM2Action::eaEndConfig, "EKO", FM2AnswerRule::EqualsEk3, 1000},
        {tFM2Action::eaStartSenderConfig, "OK", FM2AnswerRule::EqualsOk, 2000},
        {tFM2Action::eaSetRequest, "SDR,1", FM2AnswerRule::AnyLine, 2000},
        {tFM2Action::eaResetRequest, "SDR,0", FM2AnswerRule::AnyLine, 2000},
        {tFM2Action::eaSetRequestTime, "STR,11,12,0", FM2AnswerRule::AnyLine, 2000},
        {tFM2Action::eaAnforderung, "R SN000001 03", FM2AnswerRule::NotAwaited, 0},
        {tFM2Action::eaShutDown, "R SN000001 05", FM2AnswerRule::NotAwaited, 0},
        {tFM2Action::eaWaitPairing, "", FM2AnswerRule::ConfigLine, 30000},
        {tFM2Action::eaDoSenderConfig, "", FM2AnswerRule::ConfigLine, 30000},
        {tFM2Action::eaOpenChannel, "", FM2AnswerRule::Immediately, 0},
        {tFM2Action::eaCloseChannel, "", FM2AnswerRule::Immediately, 0},
        {tFM2Action::eaNone, "", FM2AnswerRule::Immediately, 0},
    };
    for (const auto& c : cases) {
        const auto n = static_cast<int>(c.action);
        EXPECT_EQ(FM2CommandText(c.action, "SN000001", 10), c.command) << n;
        EXPECT_EQ(FM2ActionRowOf(c.action).rule, c.rule) << n;
        EXPECT_EQ(FM2ActionRowOf(c.action).waitMs, c.waitMs) << n;
    }
}

// The answer is all text collected since the command, CRs included. EqualsOk and EqualsEk3 need
// the whole text to be exactly that line plus CR, case included, so a missing CR or noise before
// it fails. AnyLine needs one CR and MoreThan3Lines a fourth CR. ConfigLine is not completed by
// this check even by a configuration line, and NotAwaited is complete on empty text.
TEST(FM2LineProtocol, AnswerConditions) {
    const struct {
        FM2AnswerRule rule;
        const char* answer;
        bool complete;
    } cases[] = {
        {FM2AnswerRule::EqualsOk, "OK\r", true},
        {FM2AnswerRule::EqualsOk, "", false},
        {FM2AnswerRule::EqualsOk, "OK", false},
        {FM2AnswerRule::EqualsOk, "xx\rOK\r", false},  // noise before the answer
        {FM2AnswerRule::EqualsOk, "ok\r", false},
        {FM2AnswerRule::EqualsEk3, "EK3\r", true},
        {FM2AnswerRule::EqualsEk3, "OK\r", false},
        {FM2AnswerRule::AnyLine, "\r", true},
        {FM2AnswerRule::AnyLine, "whatever\r", true},
        {FM2AnswerRule::AnyLine, "", false},
        {FM2AnswerRule::MoreThan3Lines, "a\rb\rc\r", false},
        {FM2AnswerRule::MoreThan3Lines, "a\rb\rc\rd\r", true},
        {FM2AnswerRule::ConfigLine, "SN000001 KONFIG\r", false},
        {FM2AnswerRule::NotAwaited, "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FM2AnswerComplete(c.rule, c.answer), c.complete)
            << static_cast<int>(c.rule) << " " << c.answer;
}

// Seconds below 1, here 0 and -5, give the same factors as 1 s. Both factors reach 255 at 2124 s,
// and any longer interval, up to INT32_MAX, stays at 255 rather than wrapping.
TEST(FM2LineProtocol, RequestTimeFactors) {
    const struct {
        std::int32_t seconds;
        int t1;
        int t2;
    } cases[] = {
        {1, 5, 6},
        {10, 17, 18},
        {60, 43, 43},
        {69, 46, 46},
        {0, 5, 6},
        {-5, 5, 6},
        {2, 8, 8},
        {2000, 248, 247},
        {2124, 255, 255},
        // Beyond what two hexadecimal digits carry: held at the longest interval.
        {2200, 255, 255},
        {100000, 255, 255},
        {INT32_MAX, 255, 255},
    };
    for (const auto& c : cases) {
        std::uint8_t t1 = 0;
        std::uint8_t t2 = 0;
        CalcFM2RequestTime(c.seconds, t1, t2);
        EXPECT_EQ(t1, c.t1) << c.seconds;
        EXPECT_EQ(t2, c.t2) << c.seconds;
    }
    // Each factor is written as two uppercase hexadecimal digits: 5 and 6 give 05,06, and 255
    // gives FF.
    EXPECT_EQ(FM2CommandText(tFM2Action::eaSetRequestTime, "", 1), "STR,05,06,0");
    EXPECT_EQ(FM2CommandText(tFM2Action::eaSetRequestTime, "", 100000), "STR,FF,FF,0");
}

// Append returns how many bytes it dropped. A started line without CR stays held and joins the
// next chunk, here SN00 plus 0002 2.0. Two CRs in a row yield one empty line, and Size counts only
// bytes still held.
TEST(FM2LineBuffer, CutsLinesAndKeepsTheStartedOne) {
    tFM2LineBuffer buffer;
    EXPECT_EQ(buffer.Append("SN000001 1.0\rSN00"), 0u);
    std::string line;
    ASSERT_TRUE(buffer.TakeLine(line));
    EXPECT_EQ(line, "SN000001 1.0");
    EXPECT_FALSE(buffer.TakeLine(line));
    buffer.Append("0002 2.0\r\r");
    ASSERT_TRUE(buffer.TakeLine(line));
    EXPECT_EQ(line, "SN000002 2.0");
    ASSERT_TRUE(buffer.TakeLine(line));
    EXPECT_EQ(line, "");
    EXPECT_EQ(buffer.Size(), 0u);
}

// The unterminated tail may hold exactly kMaxLine bytes. One more byte drops all kMaxLine + 1 of
// them together, while a complete line cut before them stays to be taken.
TEST(FM2LineBuffer, ALineWithoutEndIsDroppedAtTheBound) {
    tFM2LineBuffer buffer;
    buffer.Append("SN000001 1.0\r");
    const std::string noise(tFM2LineBuffer::kMaxLine, 'x');
    EXPECT_EQ(buffer.Append(noise), 0u);  // exactly at the bound: kept
    EXPECT_EQ(buffer.Append("y"), tFM2LineBuffer::kMaxLine + 1);
    std::string line;
    ASSERT_TRUE(buffer.TakeLine(line));  // the complete line before it survives
    EXPECT_EQ(line, "SN000001 1.0");
    // The next line starts clean.
    buffer.Append("SN000002 2.0\r");
    ASSERT_TRUE(buffer.TakeLine(line));
    EXPECT_EQ(line, "SN000002 2.0");
}

// Each line is 14 bytes with its CR, so 1000 of them pass kMaxBuffered and some are dropped. The
// oldest go first, so the last line taken is still the newest, SN000001 1999.
TEST(FM2LineBuffer, WaitingLinesAreBoundedOldestFirst) {
    tFM2LineBuffer buffer;
    std::size_t dropped = 0;
    for (int i = 0; i < 1000; ++i) dropped += buffer.Append("SN000001 " + std::to_string(1000 + i) + "\r");
    EXPECT_LE(buffer.Size(), tFM2LineBuffer::kMaxBuffered);
    EXPECT_GT(dropped, 0u);
    std::string line;
    std::string last;
    while (buffer.TakeLine(line)) last = line;
    EXPECT_EQ(last, "SN000001 1999");
}

// Random bytes from a noisy radio: the buffer stays bounded, every line is
// whole (no CR inside), no byte is invented, and parsing never fails.
TEST(FM2LineBuffer, RandomBytesStayBoundedAndParse) {
    // Each seed gives a repeatable run of 60 chunks of 0 to 120 bytes, about one byte in 21 a CR.
    // Lines are taken only now and then, so waiting lines pile up and the bounds are reached.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        tFM2LineBuffer buffer;
        std::size_t in = 0;
        std::size_t out = 0;
        std::size_t dropped = 0;
        for (int chunk = 0; chunk < 60; ++chunk) {
            std::string bytes(std::uniform_int_distribution<int>(0, 120)(rng), '\0');
            for (char& c : bytes) {
                const int pick = std::uniform_int_distribution<int>(0, 20)(rng);
                c = pick == 0 ? '\r' : static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
            }
            in += bytes.size();
            dropped += buffer.Append(bytes);
            ASSERT_LE(buffer.Size(), tFM2LineBuffer::kMaxBuffered + tFM2LineBuffer::kMaxLine) << seed;
            std::string line;
            while (std::uniform_int_distribution<int>(0, 3)(rng) != 0 && buffer.TakeLine(line)) {
                ASSERT_EQ(line.find('\r'), std::string::npos) << seed;
                // The CR cut from each line counts as a byte taken, so the balance at the end
                // holds.
                out += line.size() + 1;
                const FM2Line parsed = ParseFM2Line(line);
                if (parsed.kind == FM2LineKind::Value) {
                    ASSERT_EQ(parsed.id.size(), kFM2IdLength) << seed;
                    // A value line is exactly its Id, one blank and its value, so rebuilding it
                    // must give the line back.
                    ASSERT_EQ(parsed.id + " " + parsed.value, line) << seed;
                }
                if (parsed.kind == FM2LineKind::Config) {
                    ASSERT_FALSE(parsed.id.empty()) << seed;
                }
            }
        }
        // Each byte fed in was taken, dropped or is still held, so none is lost unnoticed or
        // invented.
        EXPECT_EQ(in, out + dropped + buffer.Size()) << seed;
    }
}

}  // namespace
}  // namespace quorix
