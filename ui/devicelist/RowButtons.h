#pragma once

// The function buttons of a device row: which are shown, and what a press
// asks of the device. Plain functions of the device, checked without a window.

#include <array>
#include <cstddef>

#include "engine/device/Device.h"

namespace quorix {

// The buttons in row order: BtnNullen, BtnNullenAna, BtnPreset, BtnAbsolut,
// BtnMaxMin, BtnMeister, BtnReset, BtnStart, BtnStop, BtnPause, BtnStartTxt,
// BtnStopTxt, BtnSkip.
inline constexpr std::size_t kRowButtonCount = 13;
// The device action each button requests (the Max/Min button starts its cycle).
inline constexpr std::array<int, kRowButtonCount> kRowButtonTags{14, 15, 16, 17, 31, 18, 19,
                                                                 20, 21, 22, 20, 21, 35};
inline constexpr int kTagMaxMin = 31;
inline constexpr int kTagSkip = 35;

// Each button is shown when the device can do its function and the function
// is bound to the button.
std::array<bool, kRowButtonCount> ShownRowButtons(const tDevice& d);
// Width of the button panel: the shown buttons in two rows.
int AdditionalsWidth(int shownCount, int buttonWidth);
// The next display of the Max/Min cycle: Max, Min, Dif, Nor, Max...; a
// 3485BR dial indicator has no Dif.
tDeviceAction NextMaxMinAction(tDeviceAction last, bool is3485BR);

}  // namespace quorix
