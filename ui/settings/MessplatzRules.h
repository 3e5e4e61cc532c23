#pragma once

// The rules of the station-number dialog, without Qt. The station number
// goes into every ANT pairing, so a gauge paired under the old number must
// be connected anew after a change; the dialog says so once.

#include <vector>

namespace quorix {

// What the dialog needs of one device of the set.
struct tMessplatzGauge {
    bool isAnt = false;          // an ANT gauge
    int savedMessplatz = 0;      // the number it was paired under
    bool linkWasPaired = false;  // its ANT link was paired
};

struct tMessplatzOutcome {
    bool changed = false;        // the confirmed number differs
    bool reconnectHint = false;  // show "Funk-Geräte müssen neu verbunden werden" once
};

// With any paired ANT link the number is locked until "Ändern" is clicked.
inline bool MessplatzLocked(const std::vector<bool>& antLinksPaired) {
    for (bool paired : antLinksPaired)
        if (paired) return true;
    return false;
}

tMessplatzOutcome ConfirmMessplatz(int oldNumber, int newNumber, const std::vector<tMessplatzGauge>& gauges);

}  // namespace quorix
