/*
 * Computes the spreadsheet cycle tabs: how many there are, which one shows, how a continuation
 * choice changes them and which cycle is stored from the field. Every result is clamped to the 1
 * to kMaxXlsCycles cycles.
 */
#include "ui/devicedialog/sections/ExcelCycles.h"

#include <algorithm>
#include <charconv>

#include "engine/device/Device.h"

namespace quorix {

int CycleTabCount(int storedCount) {
    return std::clamp(storedCount, 1, kMaxXlsCycles);
}

int ShownCycleTab(int actCycle, int tabCount) {
    return std::clamp(actCycle, 0, std::max(tabCount, 1) - 1);
}

CycleSuccessChange ChangeCycleSuccess(int tabCount, int shown, tMwXlsZielSuccess chosen) {
    tabCount = CycleTabCount(tabCount);
    shown = std::clamp(shown, 0, tabCount - 1);
    // Any choice other than the next cycle keeps only the tabs up to the shown one. For example, 5
    // tabs with tab 1 shown become 2.
    if (chosen != zsNextCycle) return {shown + 1, chosen};
    if (shown < tabCount - 1) return {tabCount, chosen};
    if (tabCount >= kMaxXlsCycles) return {tabCount, zsEnd};
    return {tabCount + 1, chosen};
}

int ActCycleFromText(const std::string& text, int previous) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Beyond the 99 cycles the output would read past the device's table.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::clamp(previous, 0, kMaxXlsCycles - 1);
    return std::clamp(n, 1, kMaxXlsCycles) - 1;
}

}  // namespace quorix
