/*
 * Applies the interface-box dialog's port rules to a copy of the rows and undoes choices that are
 * refused. The constructor remembers each row's port and active flag. ActiveClick and PortChange
 * ask ControlPorts for a conflict and let accept consult the operator through tBoxAsk. On refusal
 * they restore the remembered value, which only accepted choices and unchecking update.
 * BoxesChanged compares two row sets.
 */
#include "ui/settings/BoxPortRules.h"

#include <utility>

#include "engine/devicelinks/ComPortList.h"

namespace quorix {

tBoxPortRules::tBoxPortRules(const std::array<tBoxRow, kVirtualBoxCount>& rows, std::vector<int> comStates)
    : rows_(rows), comStates_(std::move(comStates)) {
    // The remembered values start as the stored ones, so a refusal right after opening brings back
    // the stored port or state.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        portMem_[i] = rows_[i].port;
        activeMem_[i] = rows_[i].active;
    }
}

int tBoxPortRules::ControlPorts(int thisTag, int thisPort) const {
    // Another active box is checked before the port's state, so a port that a box holds and the
    // database reserves reports bcOtherBox. A port outside 1 to comStates_.size(), such as 300
    // with 256 states, counts as free.
    for (int i = 0; i < kVirtualBoxCount; ++i)
        if (i != thisTag && rows_[idx(i)].active && rows_[idx(i)].port == thisPort) return bcOtherBox;
    const int state = thisPort >= 1 && thisPort <= static_cast<int>(comStates_.size())
                          ? comStates_[static_cast<std::size_t>(thisPort - 1)]
                          : cpsFree;
    if (state == cpsPlugged) return bcPresent;
    if (state == cpsReserved) return bcReserved;
    return bcFree;
}

bool tBoxPortRules::accept(int conflict, const tBoxAsk& ask) {
    switch (conflict) {
        case bcOtherBox:
        case bcPresent:
            if (ask.taken) ask.taken();
            return false;
        case bcReserved:
            return ask.anyway && ask.anyway();
        default:
            return true;
    }
}

bool tBoxPortRules::ActiveClick(int box, bool checked, const tBoxAsk& ask) {
    tBoxRow& row = rows_.at(idx(box));
    if (!checked) {
        row.active = false;
        activeMem_[idx(box)] = false;
        return false;
    }
    // A box without a port turns active without a check and leaves activeMem_ untouched.
    if (row.port == 0) {
        row.active = true;
        return true;
    }
    if (accept(ControlPorts(box, row.port), ask)) {
        row.active = true;
        activeMem_[idx(box)] = true;
    } else {
        row.active = activeMem_[idx(box)];
    }
    return row.active;
}

int tBoxPortRules::PortChange(int box, int port, const tBoxAsk& ask) {
    tBoxRow& row = rows_.at(idx(box));
    if (!row.active || port == 0) {
        row.port = port;
        return port;
    }
    // Example: box 0 is active on COM 3 and picks COM 5, which active box 1 holds. taken() runs
    // and the row goes back to 3.
    if (accept(ControlPorts(box, port), ask)) {
        row.port = port;
        portMem_[idx(box)] = port;
    } else {
        row.port = portMem_[idx(box)];
    }
    return row.port;
}

bool tBoxPortRules::BoxesChanged(const std::array<tBoxRow, kVirtualBoxCount>& before,
                                 const std::array<tBoxRow, kVirtualBoxCount>& after) {
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A port change on an inactive box does not count.
        if (after[i].active && after[i].port != before[i].port) return true;
        if (after[i].active != before[i].active) return true;
    }
    return false;
}

std::array<tBoxRow, kVirtualBoxCount> BoxRowsOf(const tProgramSettings& s) {
    std::array<tBoxRow, kVirtualBoxCount> rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {s.VirtualCom[i], s.VirtualComActive[i], static_cast<int>(s.VirtualComBoxType[i]),
                   s.VirtualComSwitch[i]};
    return rows;
}

void StoreBoxRows(const std::array<tBoxRow, kVirtualBoxCount>& rows, tProgramSettings& s) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        s.VirtualCom[i] = rows[i].port;
        s.VirtualComActive[i] = rows[i].active;
        s.VirtualComBoxType[i] = static_cast<TBoxType>(rows[i].type);
        s.VirtualComSwitch[i] = rows[i].switchId;
    }
}

}  // namespace quorix
