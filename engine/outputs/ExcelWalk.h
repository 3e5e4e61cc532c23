#pragma once

// The walk of a gauge through the cells of its spreadsheet cycles: which
// cell comes next, how the walk starts again, and where its current cell
// lies. Main thread only.
//
// Coordinates: each cycle has a fixed coordinate (`ColRow`, a column when
// the values go down a column, else a row) and a moving one (`StartRowCol`
// to `EndRowCol`). The walk keeps both in MwXlsZielActColRow and
// MwXlsZielActRowCol.

#include "engine/device/Device.h"
#include "platform/spreadsheet/CellValue.h"

namespace quorix {

// The cycle the walk is in; index 0 when the index is out of range.
const rMwXlsZielCycle& CurrentXlsCycle(const tDevice& device);

// Row and column of the walk's current cell.
CellPos XlsWalkCell(const tDevice& device);
// Sets the walk's coordinates so that XlsWalkCell gives `cell`.
void SetXlsWalkCell(tDevice& device, CellPos cell);

// Back to the first cell of the current cycle.
void RestartXlsCycleCells(tDevice& device);
// Back to cycle 1 and its first cell.
void RestartXlsWalk(tDevice& device);

// Starts the measuring cycle again: a non-empty book id becomes the previous
// one and is cleared, the switch position goes to 0, the book id has to be
// decided again, the walk restarts and no ordered keyboard value waits.
void ResetExcelCycle(tDevice& device);

// Keeps the walk inside its cycle: cycle index within the cycles in use,
// moving coordinate within the run, fixed coordinate from the cycle's
// `ColRow` up to its `EndColRow` when the run moves on to the next column
// (or row), else at `ColRow`.
void ClampXlsWalk(tDevice& device);

// Where the next value goes, as far as the device knows before the
// workbook is reached: a gauge without a book id starts its walk again
// (cycle 1, its first cell); otherwise the current cell, kept inside its
// cycle as ClampXlsWalk keeps it. Changes nothing.
struct XlsWalkPlace {
    int cycle = 0;
    int colRow = 0;
    int rowCol = 0;
    bool operator==(const XlsWalkPlace&) const = default;
};
XlsWalkPlace NextXlsValuePlace(const tDevice& device);

// Advances to the next cell; false when the cycle has no next cell (the
// walk then stays on its last cell). A run that ends with zsNextCycle in
// the last cycle in use has no next cell either.
bool NextXlsCell(tDevice& device);

// Cycles in use, 1 to 99.
int XlsCyclesInUse(const tDevice& device);

}  // namespace quorix
