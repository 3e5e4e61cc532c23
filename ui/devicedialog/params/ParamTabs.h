#pragma once

// The device settings dialog's eight device-parameter tab sheets, which one
// a gauge's parameter family shows, and how the pages differ in reading and
// refreshing.

#include <array>
#include <optional>
#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// In the order of the dialog's tabs.
enum class ParamTab {
    Erweitert,  // generic page
    Erweitert57HKR,
    Rivulan,
    K7305,
    DN5300W,  // dial comparators, 3484/3485, 861HKR
    Erweitert61HKR,
    Erweitert730HKR,
    NotSupported,  // old firmware: a text and no buttons
};
inline constexpr int kParamTabCount = 8;
inline constexpr std::array<ParamTab, kParamTabCount> kParamTabs{
    ParamTab::Erweitert, ParamTab::Erweitert57HKR, ParamTab::Rivulan,         ParamTab::K7305,
    ParamTab::DN5300W,   ParamTab::Erweitert61HKR, ParamTab::Erweitert730HKR, ParamTab::NotSupported};

constexpr int Index(ParamTab tab) {
    return static_cast<int>(tab);
}

// The tab sheet's object name ("TShtErweitert57HKR", ...).
std::string_view TabSheetName(ParamTab tab);

// The tab sheet of a family; none for adtNone.
std::optional<ParamTab> TabOfParamsType(tDeviceParamsType type);

// The page that refreshes for a family (adtNone refreshes the generic page;
// adtOldFirmware has none).
std::optional<ParamTab> RefreshPageOf(tDeviceParamsType type);

// What the pages and their host look up per page.
struct ParamPageRules {
    // What `SperrBytes` is reset to before the lock boxes are read; empty:
    // not reset (bits of hidden boxes keep what the gauge reported).
    std::string_view SperrReset;
    // A write confirmed over the radio link (result 2) fills the page again.
    bool RefillsOnRadioWrite = true;
};

const ParamPageRules& RulesOf(ParamTab tab);

}  // namespace quorix
