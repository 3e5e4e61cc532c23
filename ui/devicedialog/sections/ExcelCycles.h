#pragma once

// The cycle tabs of a gauge's spreadsheet target: cycle i fills its column
// (or row) and then either ends the measurement, goes on in the next column
// or continues in cycle i + 1. The tabs show the cycles in use, at most the
// 99 a device holds.

#include <string>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// The number of tabs for a stored cycle count: at least one, at most 99.
int CycleTabCount(int storedCount);

// The tab shown at opening: the device's current cycle within the tabs.
int ShownCycleTab(int actCycle, int tabCount);

// What choosing a continuation for the shown cycle does to the tabs.
struct CycleSuccessChange {
    int tabCount = 1;
    tMwXlsZielSuccess success = zsEnd;  // what the cycle keeps
};
// Continuing into the next cycle adds a tab when the shown cycle is the
// last one, unless the 99 cycles are used up (the choice then falls back to
// ending the measurement); any other choice drops the tabs after it.
CycleSuccessChange ChangeCycleSuccess(int tabCount, int shown, tMwXlsZielSuccess chosen);

// The current cycle as stored from the cycle field (numbered from 1): the
// cycle index 0 to 98; an empty or unreadable field keeps `previous`.
int ActCycleFromText(const std::string& text, int previous);

}  // namespace quorix
