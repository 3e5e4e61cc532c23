// The main window's parts that need no window: the request-key rule, the
// value panel's resize rule and the generated beep.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "foundation/FakeClock.h"
#include "ui/runtime/BeepTone.h"
#include "ui/mainwindow/RequestKeyGate.h"
#include "ui/mainwindow/ValuePanelFit.h"

namespace quorix {
namespace {

// ---- request keys ------------------------------------------------------------

struct KeyStep {
    std::uint64_t advanceMs;
    bool blocked;
    KeyVerdict expected;
};

struct KeyCase {
    const char* name;
    std::uint64_t startMs;
    std::vector<KeyStep> steps;
};

class RequestKeyRule : public ::testing::TestWithParam<KeyCase> {};

// Each step first advances the fake clock by its advanceMs and then feeds one key, so the delays
// add up: in HundredMsPause the steps land at 0, 50, 100 and 101 ms after the first key, and only
// the first and last are handed on.
TEST_P(RequestKeyRule, HandsOnIgnoresOrBlocks) {
    FakeClock clock(GetParam().startMs);
    RequestKeyGate gate(clock);
    int i = 0;
    for (const auto& step : GetParam().steps) {
        clock.advance(step.advanceMs);
        // The step index in the failure message shows which key in the sequence got the wrong
        // verdict.
        EXPECT_EQ(gate.onKey(step.blocked), step.expected) << "step " << i;
        ++i;
    }
}

// Starting a case just below this value puts the later steps past the point where a 32-bit
// millisecond count would wrap. In AcrossThe32BitWrap the first key is 50 ms before the wrap, the
// second 10 ms after it (60 ms in, ignored), and the third 101 ms in (handed on).
constexpr std::uint64_t k2To32 = 1ull << 32;
using enum KeyVerdict;

// The lambda turns each case's name field into the test name suffix, so every name in the list
// must be unique and a valid test identifier.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, RequestKeyRule,
    ::testing::Values(
        KeyCase{"FirstKeyRightAfterBoot", 0, {{0, false, HandedOn}}},
        KeyCase{"HundredMsPause",
                1'000'000,
                {{0, false, HandedOn}, {50, false, Ignored}, {50, false, Ignored}, {1, false, HandedOn}}},
        KeyCase{"IgnoredKeysDoNotExtendThePause",
                1'000'000,
                {{0, false, HandedOn}, {99, false, Ignored}, {2, false, HandedOn}}},
        KeyCase{"BlockedKeyBlocksTenSeconds",
                1'000'000,
                {{0, true, Blocked}, {10'000, false, Ignored}, {100, false, Ignored}, {1, false, HandedOn}}},
        KeyCase{"AcrossThe32BitWrap",
                k2To32 - 50,
                {{0, false, HandedOn}, {60, false, Ignored}, {41, false, HandedOn}, {50, false, Ignored}}},
        KeyCase{"BlockedAcrossThe32BitWrap",
                k2To32 - 5'000,
                {{0, true, Blocked}, {6'000, false, Ignored}, {4'101, false, HandedOn}}},
        KeyCase{"After49DaysAndMore",
                60ull * 24 * 3600 * 1000,
                {{0, false, HandedOn}, {100, false, Ignored}, {1, false, HandedOn}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the value panel's resize rule --------------------------------------------

constexpr ValuePanelDesign kDesign{{4, 26, 255, 82}, 21, {4, 48, 255, 82}};
// The panel rule takes a fixed 40 and the client height minus 40 as its last two arguments. For
// the 149-high design window these are 40 and 109.
constexpr int kBottom = 40;

struct FitCase {
    const char* name;
    int width;
    int height;
    PanelRect current;
    ValuePanelPlace expected;
};

class ValuePanelRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(ValuePanelRule, FitsThePanel) {
    const FitCase& c = GetParam();
    // The same fixed design and bottom value serve every case; only the client size and the
    // panel's current rectangle vary.
    EXPECT_EQ(FitValuePanel(kDesign, c.current, c.width, c.height, kBottom, c.height - kBottom), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, ValuePanelRule,
    ::testing::Values(
        FitCase{"DesignSizeKeepsTheDesign", 262, 149, kDesign.start, {{4, 26, 255, 82}, 21}},
        // wide and low: the height limits, the place stays
        FitCase{"WideWindow", 600, 149, kDesign.start, {{4, 26, 255, 82}, 21}},
        FitCase{"WiderAndTaller", 1000, 200, kDesign.start, {{4, 26, 413, 133}, 34}},
        // narrow and a little taller: the width limits at the designed place
        FitCase{"SomewhatTaller", 300, 180, kDesign.start, {{4, 26, 293, 94}, 24}},
        // narrow and tall: to the alternative place
        FitCase{"NarrowAndTall", 278, 400, kDesign.start, {{4, 48, 273, 87}, 22}},
        // from the alternative place the panel must not reach into the buttons
        FitCase{"HeightLimitedAtTheOtherPlace", 1000, 200, {4, 48, 273, 87}, {{4, 48, 345, 111}, 28}},
        FitCase{"TinyClientKeepsSizesPositive", 10, 10, kDesign.start, {{4, 26, 1, 1}, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the beep ------------------------------------------------------------------

TEST(BeepTone, IsASineOfTheAskedPitchAndLengthWithoutClicks) {
    // The tone is built at 440 Hz, 200 ms and 44,100 samples per second, giving 44100 * 200 / 1000
    // = 8820 samples.
    const auto tone = MakeBeepTone(440, 200, 44100);
    ASSERT_EQ(tone.size(), 8820u);
    int crossings = 0;
    int peak = 0;
    for (std::size_t i = 1; i < tone.size(); ++i) {
        // A sign change between neighbouring samples counts as one zero crossing. A 440 Hz sine
        // over 0.2 s has 88 cycles, so about 176 crossings are expected, with 3 of slack.
        if ((tone[i - 1] < 0) != (tone[i] < 0)) ++crossings;
        // The peak is the largest absolute sample value, taken after widening to int.
        peak = std::max(peak, std::abs(static_cast<int>(tone[i])));
    }
    EXPECT_NEAR(crossings, 2 * 440 * 200 / 1000, 3);
    EXPECT_NEAR(peak, 16384, 200);
    // faded in and out
    EXPECT_LT(std::abs(tone.front()), 100);
    EXPECT_LT(std::abs(tone.back()), 100);
}

// A zero pitch, zero length or zero sample rate each give an empty sample buffer rather than an
// error.
TEST(BeepTone, NothingForNonsense) {
    EXPECT_TRUE(MakeBeepTone(0, 200, 44100).empty());
    EXPECT_TRUE(MakeBeepTone(440, 0, 44100).empty());
    EXPECT_TRUE(MakeBeepTone(440, 200, 0).empty());
}

}  // namespace
}  // namespace quorix
