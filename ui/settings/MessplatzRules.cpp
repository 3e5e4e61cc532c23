/*
 * A confirmed change asks for the reconnect hint when any paired ANT gauge was saved under another
 * number.
 */
#include "ui/settings/MessplatzRules.h"

namespace quorix {

tMessplatzOutcome ConfirmMessplatz(int oldNumber, int newNumber, const std::vector<tMessplatzGauge>& gauges) {
    tMessplatzOutcome out;
    if (newNumber == oldNumber) return out;
    out.changed = true;
    for (const tMessplatzGauge& g : gauges)
        if (g.isAnt && g.savedMessplatz != newNumber && g.linkWasPaired) {
            out.reconnectHint = true;
            break;
        }
    return out;
}

}  // namespace quorix
