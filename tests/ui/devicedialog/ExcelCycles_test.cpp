/*
 * Checks the dialog's rules for Excel cycle tabs. It tests how choosing a cycle's success action
 * grows or cuts the tab count, how the tab count and the shown tab are clamped, and how a typed
 * current cycle becomes the stored zero-based index. Each table row carries its own name, which
 * the suite uses as the test name.
 */
#include "ui/devicedialog/sections/ExcelCycles.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

// One choice: `tabs` tabs exist and the tab at zero-based `shown` gets `chosen`. `tabsAfter` and
// `kept` are the tab count and success action expected afterwards.
struct SuccessCase {
    const char* name;
    int tabs;
    int shown;
    tMwXlsZielSuccess chosen;
    int tabsAfter;
    tMwXlsZielSuccess kept;
};

class CycleSuccessTest : public ::testing::TestWithParam<SuccessCase> {};

TEST_P(CycleSuccessTest, AddsOrCutsTabs) {
    const SuccessCase& c = GetParam();
    // Ending, or moving to the next row or column, on cycle `shown` keeps tabs 0..shown, so 5 tabs
    // with shown 2 leaves 3. Continuing on the last tab adds one tab, up to 99.
    const CycleSuccessChange r = ChangeCycleSuccess(c.tabs, c.shown, c.chosen);
    EXPECT_EQ(r.tabCount, c.tabsAfter);
    EXPECT_EQ(r.success, c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CycleSuccessTest,
    ::testing::Values(SuccessCase{"ContinueOnTheLastAddsATab", 1, 0, zsNextCycle, 2, zsNextCycle},
                      SuccessCase{"ContinueInTheMiddleKeepsTheTabs", 5, 1, zsNextCycle, 5, zsNextCycle},
                      // Cycle 3 of 5 ends the measurement: tabs 4 and 5 go.
                      SuccessCase{"EndOnThirdOfFive", 5, 2, zsEnd, 3, zsEnd},
                      SuccessCase{"NextColumnOnThirdOfFive", 5, 2, zsNextRowCol, 3, zsNextRowCol},
                      SuccessCase{"EndOnTheLast", 3, 2, zsEnd, 3, zsEnd},
                      SuccessCase{"ContinueOnTheNinetyEighth", 98, 97, zsNextCycle, 99, zsNextCycle},
                      // The last of 99 cycles cannot continue: it ends, and no tab comes.
                      SuccessCase{"ContinueOnTheLastOf99", 99, 98, zsNextCycle, 99, zsEnd}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts clamp to 1..99, so 0 and -4 give 1 and 150 gives 99. The shown tab clamps to 0..count-1,
// so 9 with 5 tabs gives 4 and -1 gives 0.
TEST(ExcelCyclesTest, TabCountAndShownTabStayWithinTheCycles) {
    EXPECT_EQ(CycleTabCount(0), 1);
    EXPECT_EQ(CycleTabCount(-4), 1);
    EXPECT_EQ(CycleTabCount(7), 7);
    EXPECT_EQ(CycleTabCount(150), 99);
    EXPECT_EQ(ShownCycleTab(2, 5), 2);
    EXPECT_EQ(ShownCycleTab(9, 5), 4);
    EXPECT_EQ(ShownCycleTab(-1, 5), 0);
}

// `text` is the one-based cycle as typed, `previous` the zero-based value stored before, and
// `stored` the zero-based result, so "7" stores 6.
struct ActCase {
    const char* name;
    const char* text;
    int previous;
    int stored;
};

class ActCycleTest : public ::testing::TestWithParam<ActCase> {};

TEST_P(ActCycleTest, TheCurrentCycleIsOneOfThe99) {
    EXPECT_EQ(ActCycleFromText(GetParam().text, GetParam().previous), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Fields, ActCycleTest,
                         ::testing::Values(ActCase{"First", "1", 5, 0}, ActCase{"Seventh", "7", 0, 6},
                                           ActCase{"Last", "99", 0, 98},
                                           // 0 would store -1, 100 a cycle past the table.
                                           ActCase{"Zero", "0", 5, 0}, ActCase{"Hundred", "100", 0, 98},
                                           ActCase{"EmptyKeepsThePrevious", "", 5, 5},
                                           ActCase{"BadPreviousIsClampedToo", "", 300, 98}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix
