#pragma once

#include <functional>

#include "engine/device/ActionSlots.h"
#include "engine/device/DeviceActions.h"
#include "foundation/WakeSignal.h"

namespace quorix {

// A device's command mailbox (NextAction): the main thread, radio events and
// the worker itself leave the next command here and the worker takes it over
// in its pass. Every command left wakes the worker, which otherwise sleeps
// until its next deadline: whoever writes a command need not know that the
// worker has to be told. The operations are those of the atomic it stands
// for; clearing the mailbox (daNone) wakes nobody. The mailbox shares one
// atomic word with the running action (tActionSlots), so taking a command
// over and withdrawing it are single steps against each other.
class tCommandMailbox {
  public:
    tCommandMailbox(tActionSlots& shared, const tWakeSignal& wake) : slots_(shared), wake_(wake) {}
    tCommandMailbox(const tCommandMailbox&) = delete;
    tCommandMailbox& operator=(const tCommandMailbox&) = delete;

    tDeviceAction load() const { return slots_.Load(tActionSlots::kNext); }
    operator tDeviceAction() const { return load(); }

    void store(tDeviceAction a) {
        slots_.Exchange(tActionSlots::kNext, a);
        if (a != daNone) wake_.Notify();
    }
    tCommandMailbox& operator=(tDeviceAction a) {
        store(a);
        return *this;
    }
    tDeviceAction exchange(tDeviceAction a) {
        const tDeviceAction old = slots_.Exchange(tActionSlots::kNext, a);
        if (a != daNone) wake_.Notify();
        return old;
    }
    bool compare_exchange_strong(tDeviceAction& expected, tDeviceAction desired) {
        const bool done = slots_.CompareExchange(tActionSlots::kNext, expected, desired);
        if (done && desired != daNone) wake_.Notify();
        return done;
    }

    // The worker (with nothing running): the command becomes the running
    // action in the same step that empties the mailbox. See tActionSlots.
    tDeviceAction TakeOver() { return slots_.Take(); }
    // A command `ours` that waits is dropped; one that runs gets the abort,
    // which wakes the worker.
    void Withdraw(const std::function<bool(tDeviceAction)>& ours) {
        if (slots_.Withdraw(ours)) wake_.Notify();
    }

  private:
    tActionSlots& slots_;
    const tWakeSignal& wake_;
};

}  // namespace quorix
