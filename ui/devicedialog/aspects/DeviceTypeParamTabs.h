#pragma once

// Which device-parameter tab of the device settings dialog exists for the
// device's type, and when reading the gauge's parameters starts: after each
// type change, on every change of the ANT connection picture, on a change of
// tab and on the Refresh button. Qt-free; the dialog shows the result.

#include <array>
#include <optional>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// The eight parameter tabs in the order of the page control.
enum class ParamTab {
    Erweitert,
    Erweitert57HKR,
    Rivulan,
    K7305,
    DN5300W,
    Erweitert61HKR,
    Erweitert730HKR,
    NotSupported
};
inline constexpr int kParamTabCount = 8;
inline constexpr std::array<const char*, kParamTabCount> kParamTabNames = {
    "TShtErweitert",        "TShtErweitert57HKR", "TShtErweitertRivulan", "TShtErweitertK7305",
    "TShtErweitertDN5300W", "TShtErweitert61HKR", "TShtErweitert730HKR",  "TShtErweitertNotSupported"};

// The tab of a parameter family; none for a device without parameters.
std::optional<ParamTab> ParamTabOf(tDeviceParamsType family);

// What the dialog does after a decision.
struct ParamTabAction {
    bool StartRead = false;            // InitDeviceParams
    std::optional<ParamTab> Activate;  // the parameter tab to show (CheckErweitert)
    bool ButtonsVisible = false;       // BtnRefreshAdvanced and BtnSendAdvanced
};

// The parameter tabs' state while the dialog is open.
class ParamTabChoice {
  public:
    std::array<bool, kParamTabCount> Visible{};
    // The next visit of a parameter tab reads the parameters anew.
    bool InitialAdvancedRefresh = true;
    bool FillDeviceParams = true;

    // CheckErweitert. `activeParamTab`: the tab shown now, when it is a
    // parameter tab. `connected`: the ANT link reports a connection (true
    // for every other link).
    ParamTabAction CheckErweitert(tDeviceParamsType family, bool connected,
                                  std::optional<ParamTab> activeParamTab);
    // PageCtrlChange: another tab was chosen (none: not a parameter tab;
    // `settingsOrTarget` distinguishes nothing more, the buttons hide).
    ParamTabAction PageCtrlChange(std::optional<ParamTab> newTab);
    // BtnRefreshAdvancedClick.
    ParamTabAction Refresh();
    // The parameters' answer arrived (RefreshDeviceParams): the next read may
    // start. The first result also clears the refresh flags.
    void ReadEnded(bool firstResult);
    bool ReadRunning() const { return readRunning_; }

  private:
    // A read starts only when none runs: a connection picture that changes
    // again before the gauge answered starts no second read.
    bool startRead();
    bool readRunning_ = false;
};

}  // namespace quorix
