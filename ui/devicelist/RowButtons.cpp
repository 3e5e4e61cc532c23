/*
 * Decides which of a device row's function buttons are shown, how wide their panel is and which
 * display the Max/Min button asks for next, all from their arguments alone.
 */
#include "ui/devicelist/RowButtons.h"

#include "engine/device/DeviceCapabilities.h"

namespace quorix {

std::array<bool, kRowButtonCount> ShownRowButtons(const tDevice& d) {
    const auto button = [&](tDeviceFunction f) { return d.Binding(f).Fkt == affTimerOrButton; };
    // Start and Stop appear twice, once under each start capability; Skip depends on its binding
    // alone.
    return {d.CanNullen() && button(dfNullen),
            d.CanNullenAna() && button(dfNullenAna),
            d.CanPreset() && button(dfPreset),
            d.CanAbsolut() && button(dfAbsolut),
            d.CanMaxMin() && button(dfMaxMin),
            d.CanMeister() && button(dfMeister),
            d.CanResetExtrem() && button(dfResetExtrem),
            d.CanStartStopPause() && button(dfStart),
            d.CanStartStopPause() && button(dfStop),
            d.CanStartStopPause() && button(dfPause),
            d.CanStartStop() && button(dfStart),
            d.CanStartStop() && button(dfStop),
            button(dfSkip)};
}

int AdditionalsWidth(int shownCount, int buttonWidth) {
    // Two rows, rounded up: 5 buttons of width 30 give 3 columns of 31, so 93.
    return (shownCount + 1) / 2 * (buttonWidth + 1);
}

tDeviceAction NextMaxMinAction(tDeviceAction last, bool is3485BR) {
    // Any value outside daMax to daNor restarts the cycle at daMax.
    tDeviceAction next =
        (last == daNor || last < daMax || last > daNor) ? daMax : static_cast<tDeviceAction>(last + 1);
    if (is3485BR && next == daDif) next = daNor;
    return next;
}

}  // namespace quorix
