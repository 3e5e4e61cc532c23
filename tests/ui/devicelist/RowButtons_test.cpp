/*
 * Checks three things: which row buttons ShownRowButtons turns on for a device, the widths
 * AdditionalsWidth gives, and the order NextMaxMinAction steps through on repeated presses, with
 * and without the 3485BR case.
 */
#include <gtest/gtest.h>

#include "tests/engine/device/DeviceTestSupport.h"
#include "ui/devicelist/RowButtons.h"

namespace quorix {
namespace {

// Only bindings to affTimerOrButton count: zero and preset give buttons 0 and 2. The absolute
// binding, bound to a key, gives none. With 40, AdditionalsWidth grows by 41 per step: 2 gives 41,
// 3 gives 82.
TEST(RowButtons, ZeroAndPresetOnButtonsShowTwoButtonsInOneColumn) {
    test::FakeDeviceContext ctx;
    tDevice d(itANT_, tLinkRef{}, 0, 0, ctx);
    d.SetDescription(test::Catalogue(), test::DescrIndex(itANT_, "RF"));
    d.TypeID = 8;  // an ANT gauge that can zero, preset and more
    d.Binding(dfNullen).Fkt = affTimerOrButton;
    d.Binding(dfPreset).Fkt = affTimerOrButton;
    d.Binding(dfAbsolut).Fkt = affKeyb;  // a key, not the button
    const auto shown = ShownRowButtons(d);
    std::array<bool, kRowButtonCount> expected{};
    expected[0] = expected[2] = true;
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(AdditionalsWidth(2, 40), 41);
    EXPECT_EQ(AdditionalsWidth(3, 40), 82);
}

// The Opto cable's description removes the button-bound zero (index 0) and index 5. Skip (index
// 12) still shows.
TEST(RowButtons, AFunctionTheDeviceCannotDoHasNoButton) {
    test::FakeDeviceContext ctx;
    tDevice d(itRS232, tLinkRef{}, 0, 0, ctx);
    d.SetDescription(test::Catalogue(), test::DescrIndex(itRS232, "Opto"));  // a cable that cannot zero
    d.Binding(dfNullen).Fkt = affTimerOrButton;
    d.Binding(dfMeister).Fkt = affTimerOrButton;
    d.Binding(dfSkip).Fkt = affTimerOrButton;  // skipping needs no capability
    const auto shown = ShownRowButtons(d);
    EXPECT_FALSE(shown[0]);
    EXPECT_FALSE(shown[5]);
    EXPECT_TRUE(shown[12]);
}

struct MaxMinCase {
    const char* name;
    bool is3485BR;
    std::vector<tDeviceAction> presses;
};

class MaxMinCycle : public ::testing::TestWithParam<MaxMinCase> {};

// Each press starts from the previous result, beginning at daNor, so the four results are the
// cycle itself.
TEST_P(MaxMinCycle, FourPressesFromTheNormalDisplay) {
    tDeviceAction last = daNor;
    std::vector<tDeviceAction> got;
    for (int i = 0; i < 4; ++i) got.push_back(last = NextMaxMinAction(last, GetParam().is3485BR));
    EXPECT_EQ(got, GetParam().presses);
}

// For 3485BR, daDif is skipped: after daMin comes daNor, and the cycle restarts at daMax.
INSTANTIATE_TEST_SUITE_P(Cases, MaxMinCycle,
                         ::testing::Values(MaxMinCase{"OtherGauges", false, {daMax, daMin, daDif, daNor}},
                                           MaxMinCase{
                                               "Dial3485BRSkipsDif", true, {daMax, daMin, daNor, daMax}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix
