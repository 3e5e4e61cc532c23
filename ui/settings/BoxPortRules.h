#pragma once

// The rules of the interface-box dialog, without Qt: which port a box may
// take, undoing a refused choice, and whether the boxes must be rebuilt.
//
// A box keeps the port and foot switch it was stored with until the
// operator chooses another: a stored port that the port list lacks (above
// 256, say) and a foot switch that is not connected right now are kept on
// OK instead of being stored as "none".

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/settings/ProgramSettings.h"

namespace quorix {

struct tBoxRow {
    int port = 0;  // COM number, 0 none
    bool active = false;
    int type = 0;          // entry of the type list
    std::string switchId;  // identity of the foot switch, empty none
};

enum tBoxConflict : int {
    bcFree = 0,
    bcOtherBox = 1,  // another active box of the dialog has the port
    bcPresent = 2,   // the port exists on this computer
    bcReserved = 3,  // the COM database reserves it, but it is not present
};

// How the dialog tells the operator: a refused port, and the question
// whether to take a reserved one anyway (true: yes).
struct tBoxAsk {
    std::function<void()> taken;
    std::function<bool()> anyway;
};

class tBoxPortRules {
  public:
    // `comStates`: entry p - 1 is the state of COM p (tComPortState).
    tBoxPortRules(const std::array<tBoxRow, kVirtualBoxCount>& rows, std::vector<int> comStates);

    int ControlPorts(int thisTag, int thisPort) const;

    // "Aktiv" was checked or unchecked; returns the state the box keeps.
    bool ActiveClick(int box, bool checked, const tBoxAsk& ask);
    // Another port was chosen; returns the port the box keeps.
    int PortChange(int box, int port, const tBoxAsk& ask);
    void SetType(int box, int type) { rows_.at(idx(box)).type = type; }
    void SetSwitch(int box, const std::string& id) { rows_.at(idx(box)).switchId = id; }

    const tBoxRow& Row(int box) const { return rows_.at(idx(box)); }
    const std::array<tBoxRow, kVirtualBoxCount>& Rows() const { return rows_; }
    int PortMem(int box) const { return portMem_.at(idx(box)); }
    bool ActiveMem(int box) const { return activeMem_.at(idx(box)); }

    // The boxes must be made anew: a box is active and its port changed, or
    // its active state changed.
    static bool BoxesChanged(const std::array<tBoxRow, kVirtualBoxCount>& before,
                             const std::array<tBoxRow, kVirtualBoxCount>& after);

  private:
    static std::size_t idx(int box) { return static_cast<std::size_t>(box); }
    // Asks per conflict; true when the port may be taken.
    static bool accept(int conflict, const tBoxAsk& ask);

    std::array<tBoxRow, kVirtualBoxCount> rows_;
    std::vector<int> comStates_;
    std::array<int, kVirtualBoxCount> portMem_{};
    std::array<bool, kVirtualBoxCount> activeMem_{};
};

// The rows as the settings hold them, and back.
std::array<tBoxRow, kVirtualBoxCount> BoxRowsOf(const tProgramSettings& s);
void StoreBoxRows(const std::array<tBoxRow, kVirtualBoxCount>& rows, tProgramSettings& s);

}  // namespace quorix
