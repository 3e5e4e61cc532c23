/*
 * Moves a gauge's walk through the cells of its spreadsheet cycles, keeping the whole position in
 * the device's cycle index and its two walk coordinates. NextXlsCell advances the moving
 * coordinate and, at the end of a run, follows the cycle's Success rule. The restart functions put
 * the coordinates back to a cycle's start, and clampedPlace pulls a stored place back inside its
 * cycle for ClampXlsWalk and NextXlsValuePlace.
 */
#include "engine/outputs/ExcelWalk.h"

#include <algorithm>

namespace quorix {

int XlsCyclesInUse(const tDevice& device) {
    // A count of 0 or below still gives one cycle in use.
    return std::clamp(device.MwXlsZielCycleCnt, 1, kMaxXlsCycles);
}

const rMwXlsZielCycle& CurrentXlsCycle(const tDevice& device) {
    const int i = device.MwXlsZielActCycle;
    // A stored index outside the array falls back to cycle 0 instead of reading past it.
    return device.MwXlsZielCycle[i >= 0 && i < kMaxXlsCycles ? i : 0];
}

CellPos XlsWalkCell(const tDevice& device) {
    // With MwXlsZielColRowSlct set, the row is the moving coordinate and the column the fixed one;
    // SetXlsWalkCell below does the exact inverse.
    if (device.MwXlsZielColRowSlct) return CellPos{device.MwXlsZielActRowCol, device.MwXlsZielActColRow};
    return CellPos{device.MwXlsZielActColRow, device.MwXlsZielActRowCol};
}

void SetXlsWalkCell(tDevice& device, CellPos cell) {
    if (device.MwXlsZielColRowSlct) {
        device.MwXlsZielActRowCol = cell.row;
        device.MwXlsZielActColRow = cell.column;
    } else {
        device.MwXlsZielActColRow = cell.row;
        device.MwXlsZielActRowCol = cell.column;
    }
}

void RestartXlsCycleCells(tDevice& device) {
    const rMwXlsZielCycle& c = CurrentXlsCycle(device);
    device.MwXlsZielActColRow = c.ColRow;
    device.MwXlsZielActRowCol = c.StartRowCol;
}

void RestartXlsWalk(tDevice& device) {
    device.MwXlsZielActCycle = 0;
    RestartXlsCycleCells(device);
}

void ResetExcelCycle(tDevice& device) {
    // An already empty id leaves the previous one as it was.
    if (!device.ExcelBookIdS.empty()) device.ExcelBookIdSAlt = device.ExcelBookIdS;
    device.ExcelBookIdS.clear();
    device.SchalterCycleIdx = 0;
    device.MwXlsTableDefined = false;
    RestartXlsWalk(device);
    device.MwKeybdSaved = false;
}

namespace {

XlsWalkPlace clampedPlace(const tDevice& device) {
    XlsWalkPlace p;
    // For example, index 5 with 3 cycles in use becomes 2.
    p.cycle = std::clamp(device.MwXlsZielActCycle, 0, XlsCyclesInUse(device) - 1);
    const rMwXlsZielCycle& c = device.MwXlsZielCycle[static_cast<std::size_t>(p.cycle)];
    // Upper bound first, so that a cycle whose end lies before its start
    // still gives its start rather than undefined order.
    const int moving = std::min(device.MwXlsZielActRowCol, c.EndRowCol);
    p.rowCol = std::max(moving, c.StartRowCol);
    // The fixed coordinate may pass ColRow only when the run moves on to the next column or row:
    // with ColRow 2 and EndColRow 4, a stored 7 becomes 4 and a stored 1 becomes 2.
    const int lastFixed = c.Success == zsNextRowCol ? c.EndColRow : c.ColRow;
    const int fixed = std::min(device.MwXlsZielActColRow, lastFixed);
    p.colRow = std::max(fixed, c.ColRow);
    return p;
}

}  // namespace

void ClampXlsWalk(tDevice& device) {
    const XlsWalkPlace p = clampedPlace(device);
    device.MwXlsZielActCycle = p.cycle;
    device.MwXlsZielActRowCol = p.rowCol;
    device.MwXlsZielActColRow = p.colRow;
}

XlsWalkPlace NextXlsValuePlace(const tDevice& device) {
    // Without a book id there is no workbook yet, so the value goes to cycle 0's first cell.
    if (device.ExcelBookIdS.empty()) {
        const rMwXlsZielCycle& first = device.MwXlsZielCycle[0];
        return {0, first.ColRow, first.StartRowCol};
    }
    return clampedPlace(device);
}

bool NextXlsCell(tDevice& device) {
    const rMwXlsZielCycle& c = CurrentXlsCycle(device);
    ++device.MwXlsZielActRowCol;
    // With StartRowCol 3 and EndRowCol 5, a walk at 5 steps to 6, and the cycle's Success rule
    // then decides what comes next.
    if (device.MwXlsZielActRowCol <= c.EndRowCol) return true;
    switch (c.Success) {
        case zsNextRowCol:
            if (device.MwXlsZielActColRow + 1 > c.EndColRow) {
                // Undoing the step keeps the walk on its last cell.
                --device.MwXlsZielActRowCol;
                return false;
            }
            ++device.MwXlsZielActColRow;
            device.MwXlsZielActRowCol = c.StartRowCol;
            return true;
        case zsNextCycle:
            // There is no cycle after the last one in use; its cells end the
            // measuring cycle instead of running into unconfigured cycles.
            if (device.MwXlsZielActCycle + 1 >= XlsCyclesInUse(device)) {
                --device.MwXlsZielActRowCol;
                return false;
            }
            ++device.MwXlsZielActCycle;
            RestartXlsCycleCells(device);
            return true;
        // Unknown Success values also end the cycle.
        case zsEnd:
        default:
            --device.MwXlsZielActRowCol;
            return false;
    }
}

}  // namespace quorix
