/*
 * Decides the parameter tabs' behaviour from flags alone, with no widgets involved. CheckErweitert
 * picks the one tab to show and whether reading starts. PageCtrlChange and RefreshClicked decide
 * when a read is due, and Result classifies a parameter result. FinishRefresh or RefreshDone clear
 * the flags once a refresh has filled the controls. A change in the set of visible tabs sets
 * InitialAdvancedRefresh and FillDeviceParams again, so the next parameter tab shown reads anew.
 */
#include "ui/devicedialog/params/ParamPagesState.h"

namespace quorix {

ParamPagesState::TabsDecision ParamPagesState::CheckErweitert(tDeviceParamsType type, bool connected,
                                                              std::optional<ParamTab> activeParamTab) {
    TabsDecision d;
    if (connected) {
        if (const auto tab = TabOfParamsType(type)) d.Visible[static_cast<std::size_t>(Index(*tab))] = true;
    }
    // The comparison runs before visible_ is overwritten. Only a change of the shown tab sets
    // reading up again, for example connecting the gauge so its family's tab appears; the same tab
    // again keeps the flags.
    if (d.Visible != visible_) {
        InitialAdvancedRefresh = true;
        FillDeviceParams = true;
    }
    visible_ = d.Visible;
    std::optional<ParamTab> shown;
    // At most one entry was set above, so shown is that tab or none.
    for (ParamTab t : kParamTabs)
        if (IsVisible(t)) shown = t;
    if (activeParamTab) {
        if (connected && InitialAdvancedRefresh && shown && *shown != ParamTab::NotSupported)
            d.StartRead = true;
        d.Activate = shown;
        d.ButtonsVisible = ParamButtonsOn(shown);
    } else {
        d.ButtonsVisible = false;
    }
    return d;
}

ParamPagesState::ChangeDecision ParamPagesState::PageCtrlChange(std::optional<ParamTab> newTab) const {
    ChangeDecision d;
    d.StartRead = InitialAdvancedRefresh && ParamButtonsOn(newTab);
    d.ButtonsVisible = ParamButtonsOn(newTab);
    return d;
}

void ParamPagesState::RefreshClicked() {
    InitialAdvancedRefresh = true;
    FillDeviceParams = true;
}

ParamPagesState::ResultKind ParamPagesState::Result(int par) {
    // 1 is a time-out and 3 a failed radio transfer; any other value, 0 or 2 among them, counts as
    // a refresh.
    if (par == 1 || par == 3) {
        AdDataSendError = true;
        return par == 1 ? ResultKind::Timeout : ResultKind::RadioFailed;
    }
    return ResultKind::Refresh;
}

bool ParamPagesState::FinishRefresh(bool imageEqualsOld) {
    // This is evaluated before DeviceParamsReaded is set, so the first refresh never enables Send,
    // even when the image differs.
    const bool enabled = DeviceParamsReaded && !imageEqualsOld;
    InitialAdvancedRefresh = false;
    FillDeviceParams = false;
    DeviceParamsReaded = true;
    return enabled;
}

void ParamPagesState::RefreshDone() {
    InitialAdvancedRefresh = false;
    FillDeviceParams = false;
}

std::uint64_t SendWaitMs(tInterfaceType_ kind, bool antEco) {
    if (kind != itANT_) return 5000;
    return antEco ? 20000 : 10000;
}

}  // namespace quorix
