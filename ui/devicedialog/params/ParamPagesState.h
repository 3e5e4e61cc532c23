#pragma once

// The state of the device-parameter tabs while the device settings dialog
// is open, and the decisions taken on it: which tabs show, when reading
// starts, whether the Refresh and Send buttons show, what a parameter
// result means and whether "~Senden" is enabled. Qt-free.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/catalogue/DeviceVocabulary.h"
#include "ui/devicedialog/params/ParamTabs.h"

namespace quorix {

class ParamPagesState {
  public:
    // Parameters not yet requested since the dialog opened or the set of
    // tabs changed.
    bool InitialAdvancedRefresh = true;
    // A refresh is expected: the handlers that would read the page wait.
    bool FillDeviceParams = true;
    // False while a refresh fills the controls.
    bool DoGetDeviceParams = true;
    // A refresh has completed once in this dialog.
    bool DeviceParamsReaded = false;
    // A time-out or a failed radio transfer arrived since the last send.
    bool AdDataSendError = false;

    const std::array<bool, kParamTabCount>& Visible() const { return visible_; }
    bool IsVisible(ParamTab tab) const { return visible_[static_cast<std::size_t>(Index(tab))]; }

    struct TabsDecision {
        std::array<bool, kParamTabCount> Visible{};
        bool StartRead = false;
        std::optional<ParamTab> Activate;
        // Set when the buttons' visibility is decided (the active tab was a
        // parameter tab, or it was not and they hide).
        bool ButtonsVisible = false;
    };
    // After a type change or a change of the radio connection: the family's
    // tab shows when the gauge is connected, none otherwise. `activeParamTab`
    // is the active tab when it is a parameter tab.
    TabsDecision CheckErweitert(tDeviceParamsType type, bool connected,
                                std::optional<ParamTab> activeParamTab);

    struct ChangeDecision {
        bool StartRead = false;
        bool ButtonsVisible = false;
    };
    // The operator chose tab `newTab` (none: a tab that is no parameter tab).
    ChangeDecision PageCtrlChange(std::optional<ParamTab> newTab) const;

    // The Refresh button: read anew.
    void RefreshClicked();
    // A read was requested.
    void ReadRequested() { InitialAdvancedRefresh = false; }

    enum class ResultKind { Timeout, RadioFailed, Refresh };
    // What a WM_DEVICEPARAMS result `par` means; a failure marks the send.
    ResultKind Result(int par);
    // The end of a refresh: whether "~Senden" is enabled (never by the first
    // refresh), then the flags of a completed refresh.
    bool FinishRefresh(bool imageEqualsOld);
    // The end of a page refresh for any device: the flags a refresh clears.
    void RefreshDone();

    // "~Senden" after reading the page: the page is acceptable, a refresh
    // has completed and the image differs from the one read.
    bool SendEnabled(bool pageOk, bool imageEqualsOld) const {
        return pageOk && DeviceParamsReaded && !imageEqualsOld;
    }

  private:
    std::array<bool, kParamTabCount> visible_{};
};

// The wait of each step of a send: 5 s, on a radio gauge 10 s, in its
// energy-saving mode 20 s.
std::uint64_t SendWaitMs(tInterfaceType_ kind, bool antEco);

// Whether the Refresh and Send buttons show on tab `tab`: on the parameter
// tabs with content.
constexpr bool ParamButtonsOn(std::optional<ParamTab> tab) {
    return tab.has_value() && *tab != ParamTab::NotSupported;
}

}  // namespace quorix
