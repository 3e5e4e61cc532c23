// Which parameter tab a device gets, and when its parameters are read.
#include "ui/devicedialog/aspects/DeviceTypeParamTabs.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

struct TabCase {
    const char* name;
    tDeviceParamsType family;
    bool connected;
    std::optional<ParamTab> visible;
    bool buttons;  // with a parameter tab active
};

class VisibleTabs : public testing::TestWithParam<TabCase> {};

TEST_P(VisibleTabs, FamilyAndConnectionDecideTheTab) {
    const TabCase& c = GetParam();
    ParamTabChoice choice;
    const ParamTabAction a = choice.CheckErweitert(c.family, c.connected, ParamTab::Erweitert);
    for (int i = 0; i < kParamTabCount; ++i)
        EXPECT_EQ(choice.Visible[i], c.visible && static_cast<int>(*c.visible) == i) << kParamTabNames[i];
    EXPECT_EQ(a.Activate, c.visible);
    EXPECT_EQ(a.ButtonsVisible, c.buttons);
    // A tab with content is read as soon as it shows.
    EXPECT_EQ(a.StartRead, c.buttons);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceTypeParamTabs, VisibleTabs,
    testing::Values(TabCase{"None", adtNone, true, std::nullopt, false},
                    TabCase{"OldFirmware", adtOldFirmware, true, ParamTab::NotSupported, false},
                    TabCase{"Others", adtOthers, true, ParamTab::Erweitert, true},
                    TabCase{"HKRi27", adt27HKRi, true, ParamTab::Erweitert, true},
                    TabCase{"HKR57", adt57HKR, true, ParamTab::Erweitert57HKR, true},
                    TabCase{"Rivulan", adtRivulan, true, ParamTab::Rivulan, true},
                    TabCase{"K7305", adtK7305, true, ParamTab::K7305, true},
                    TabCase{"DN5300W", adtDN5300W, true, ParamTab::DN5300W, true},
                    TabCase{"Touch3485", adt3485Touch, true, ParamTab::DN5300W, true},
                    TabCase{"HKR861", adt861HKR, true, ParamTab::DN5300W, true},
                    TabCase{"HKR61", adt61HKR, true, ParamTab::Erweitert61HKR, true},
                    TabCase{"HKR730", adt730HKR, true, ParamTab::Erweitert730HKR, true},
                    // An ANT gauge that is not connected has no parameter tab.
                    TabCase{"NotConnected", adt57HKR, false, std::nullopt, false},
                    TabCase{"NotConnectedOld", adtOldFirmware, false, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An ANT gauge that connects while its parameter tab was active gets its
// parameters read; a picture that changes again before the answer starts
// no second read.
TEST(DeviceTypeParamTabs, AConnectingGaugeIsReadOnceWhateverThePictureDoes) {
    ParamTabChoice choice;
    ParamTabAction a = choice.CheckErweitert(adt57HKR, false, ParamTab::Erweitert57HKR);
    EXPECT_FALSE(a.StartRead);
    EXPECT_FALSE(a.Activate);
    a = choice.CheckErweitert(adt57HKR, true, ParamTab::Erweitert57HKR);
    EXPECT_TRUE(a.StartRead);
    EXPECT_EQ(a.Activate, ParamTab::Erweitert57HKR);
    a = choice.CheckErweitert(adt57HKR, false, ParamTab::Erweitert57HKR);
    a = choice.CheckErweitert(adt57HKR, true, ParamTab::Erweitert57HKR);
    EXPECT_FALSE(a.StartRead) << "the first read has not been answered";
    choice.ReadEnded(true);
    EXPECT_FALSE(choice.InitialAdvancedRefresh);
    // The same tab again: no new read until the refresh button.
    a = choice.CheckErweitert(adt57HKR, true, ParamTab::Erweitert57HKR);
    EXPECT_FALSE(a.StartRead);
    a = choice.Refresh();
    EXPECT_TRUE(a.StartRead);
}

TEST(DeviceTypeParamTabs, ChoosingAParameterTabReadsItUntilTheFirstResult) {
    ParamTabChoice choice;
    choice.CheckErweitert(adtOthers, true, std::nullopt);
    EXPECT_FALSE(choice.PageCtrlChange(std::nullopt).StartRead);
    EXPECT_FALSE(choice.PageCtrlChange(std::nullopt).ButtonsVisible);
    ParamTabAction a = choice.PageCtrlChange(ParamTab::Erweitert);
    EXPECT_TRUE(a.StartRead);
    EXPECT_TRUE(a.ButtonsVisible);
    choice.ReadEnded(true);
    EXPECT_FALSE(choice.PageCtrlChange(ParamTab::Erweitert).StartRead);
    EXPECT_FALSE(choice.PageCtrlChange(ParamTab::NotSupported).ButtonsVisible);
}

}  // namespace
}  // namespace quorix
