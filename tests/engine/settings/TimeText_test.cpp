/*
 * Checks the two conversions between a millisecond tick count and an hours, minutes and seconds
 * text. Shown texts carry whole seconds only and hours without a limit. Reading accepts partial,
 * masked or malformed text without failing, and clamps values past the 32-bit range.
 */
#include "engine/settings/TimeText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorix {
namespace {

// Ticks are milliseconds cut to whole seconds: 3723000 is 3723 s, which is 1 h 2 min 3 s, and 999
// shows as zero; the largest count, 4294967295, gives 1193 h 2 min 47 s.
TEST(TimeText, TicksToText) {
    struct Case {
        std::uint32_t ticks;
        char sep;
        const char* text;
    };
    const Case cases[] = {
        {0, ':', "00:00:00"},        {999, ':', "00:00:00"},        {3723000, ':', "01:02:03"},
        {90061000, ':', "25:01:01"},  // hours are not limited to 24
        {2100000, ':', "00:35:00"},  {360000000, '.', "100.00.00"}, {4294967295u, ':', "1193:02:47"},
    };
    for (const Case& c : cases) EXPECT_EQ(TicksToTimeString(c.ticks, c.sep), c.text) << c.ticks;
}

TEST(TimeText, TextToTicks) {
    struct Case {
        const char* text;
        std::uint32_t ticks;
    };
    // Fields fill from the hours: "12" is 12 hours and "01:02" is 1 h 2 min. A field without
    // digits, such as "xx", counts as zero, and a fourth field is ignored.
    const Case cases[] = {
        {"01:02:03", 3723000},    {"01.02.03", 3723000},        {"25:01:01", 90061000},
        {"100:00:00", 360000000},                        // read back as shown
        {"  :05:00", 300000},     {"__:_5:0_", 300000},  // a masked edit's fill characters count as blanks
        {"xx:02:03", 123000},     {"01:02", 3720000},           {"", 0},
        {"12", 43200000},         {"99999:00:00", 4294967295u},  // beyond the tick range: the largest value
        {"01:02:03:04", 3723000},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeStringToTicks(c.text), c.ticks) << c.text;
}

TEST(TimeText, RandomTextsNeverFail) {
    std::mt19937 rng(7);
    const std::string alphabet = "0123456789: ._-x\xFF";
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        const int len = static_cast<int>(rng() % 24);
        for (int k = 0; k < len; ++k) text += alphabet[rng() % alphabet.size()];
        const std::uint32_t ticks = TimeStringToTicks(text);
        // Every result is a whole number of seconds unless it was clamped to the largest value.
        EXPECT_TRUE(ticks % 1000 == 0 || ticks == 4294967295u) << text;
    }
}

TEST(TimeText, EveryShownTextReadsBack) {
    for (std::uint32_t ticks : {0u, 1000u, 59000u, 3599000u, 86399000u, 359999000u, 4294967000u})
        EXPECT_EQ(TimeStringToTicks(TicksToTimeString(ticks, ':')), ticks) << ticks;
}

}  // namespace
}  // namespace quorix
