#include "engine/device/ActionSlots.h"

namespace quorix {

tDeviceAction tActionSlots::Exchange(Half h, tDeviceAction a) {
    Word w = word_.load();
    while (!word_.compare_exchange_weak(w, With(w, h, a))) {
    }
    return Of(w, h);
}

bool tActionSlots::CompareExchange(Half h, tDeviceAction& expected, tDeviceAction desired) {
    Word w = word_.load();
    for (;;) {
        if (Of(w, h) != expected) {
            expected = Of(w, h);
            return false;
        }
        // A change of the other half alone is no reason to fail: it is tried
        // again against the new word.
        if (word_.compare_exchange_weak(w, With(w, h, desired))) return true;
    }
}

tDeviceAction tActionSlots::Take() {
    Word w = word_.load();
    for (;;) {
        const tDeviceAction next = Of(w, kNext);
        if (next == daNone) return daNone;
        if (TakeProbe) {
            TakeProbe(next);
            // What happened meanwhile decides; the command seen may be gone.
            w = word_.load();
            if (Of(w, kNext) != next) continue;
        }
        if (word_.compare_exchange_weak(w, With(With(w, kNext, daNone), kRunning, next))) return next;
    }
}

bool tActionSlots::Withdraw(const std::function<bool(tDeviceAction)>& ours) {
    Word w = word_.load();
    for (;;) {
        const tDeviceAction next = Of(w, kNext);
        const bool abort = ours(Of(w, kRunning));
        const tDeviceAction left = abort ? daAbbruch : ours(next) ? daNone : next;
        if (left == next) return abort;
        if (word_.compare_exchange_weak(w, With(w, kNext, left))) return abort;
    }
}

}  // namespace quorix
