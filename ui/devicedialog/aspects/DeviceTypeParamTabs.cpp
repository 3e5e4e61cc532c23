/*
 * Maps a device's parameter family to the single parameter tab it may show, and decides when the
 * dialog starts reading the gauge's parameters and shows the refresh and send buttons.
 * CheckErweitert rebuilds the Visible set and raises both refresh flags whenever that set changes.
 * PageCtrlChange and Refresh start a read through startRead, which refuses while readRunning_ is
 * set. ReadEnded clears that flag and, on the first result, the refresh flags, so any started read
 * must be followed by ReadEnded before another can start.
 */
#include "ui/devicedialog/aspects/DeviceTypeParamTabs.h"

namespace quorix {

// adtOthers and adt27HKRi share the Erweitert tab, and adtDN5300W, adt3485Touch and adt861HKR
// share DN5300W; adtNone falls through to nullopt.
std::optional<ParamTab> ParamTabOf(tDeviceParamsType family) {
    switch (family) {
        case adtOldFirmware:
            return ParamTab::NotSupported;
        case adtOthers:
        case adt27HKRi:
            return ParamTab::Erweitert;
        case adt57HKR:
            return ParamTab::Erweitert57HKR;
        case adtRivulan:
            return ParamTab::Rivulan;
        case adtK7305:
            return ParamTab::K7305;
        case adtDN5300W:
        case adt3485Touch:
        case adt861HKR:
            return ParamTab::DN5300W;
        case adt61HKR:
            return ParamTab::Erweitert61HKR;
        case adt730HKR:
            return ParamTab::Erweitert730HKR;
        case adtNone:
            break;
    }
    return std::nullopt;
}

bool ParamTabChoice::startRead() {
    // Returns false without touching state while a read runs, so the caller's StartRead stays
    // false and no second request goes out.
    if (readRunning_) return false;
    readRunning_ = true;
    return true;
}

ParamTabAction ParamTabChoice::CheckErweitert(tDeviceParamsType family, bool connected,
                                              std::optional<ParamTab> activeParamTab) {
    // Visible is rebuilt from scratch; comparing it with the old set means a repeated call with
    // the same family and connection leaves the refresh flags as ReadEnded last set them.
    const auto before = Visible;
    Visible = {};
    const std::optional<ParamTab> tab = ParamTabOf(family);
    // A disconnected link or a family without a tab leaves every entry false, so Activate stays
    // empty and the buttons hide.
    if (connected && tab) Visible[static_cast<int>(*tab)] = true;
    if (Visible != before) {
        InitialAdvancedRefresh = true;
        FillDeviceParams = true;
    }
    ParamTabAction a;
    // When the shown tab is no parameter tab, nothing is activated or read, although Visible and
    // the flags are already updated above.
    if (!activeParamTab) return a;
    const bool notSupported = Visible[static_cast<int>(ParamTab::NotSupported)];
    // At most one entry is true, so the loop yields the single visible tab; for example, family
    // adt57HKR while connected gives Activate = Erweitert57HKR.
    for (int i = 0; i < kParamTabCount; ++i)
        if (Visible[i]) a.Activate = static_cast<ParamTab>(i);
    // A device without a parameter page has nothing to read.
    if (connected && InitialAdvancedRefresh && a.Activate && !notSupported) a.StartRead = startRead();
    // The NotSupported tab is still activated so that it shows, but it keeps the buttons hidden.
    a.ButtonsVisible = a.Activate.has_value() && !notSupported;
    return a;
}

ParamTabAction ParamTabChoice::PageCtrlChange(std::optional<ParamTab> newTab) {
    ParamTabAction a;
    const bool content = newTab && *newTab != ParamTab::NotSupported;
    if (InitialAdvancedRefresh && content) a.StartRead = startRead();
    a.ButtonsVisible = content;
    return a;
}

ParamTabAction ParamTabChoice::Refresh() {
    InitialAdvancedRefresh = true;
    FillDeviceParams = true;
    ParamTabAction a;
    // Refresh always raises both flags and shows the buttons, but StartRead stays false while a
    // read already runs.
    a.StartRead = startRead();
    a.ButtonsVisible = true;
    return a;
}

void ParamTabChoice::ReadEnded(bool firstResult) {
    readRunning_ = false;
    // Only the first result clears the flags, so a read that ends otherwise leaves the next tab
    // visit to read again.
    if (firstResult) {
        InitialAdvancedRefresh = false;
        FillDeviceParams = false;
    }
}

}  // namespace quorix
