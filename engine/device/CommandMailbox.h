#pragma once

#include <atomic>

#include "engine/device/DeviceActions.h"
#include "foundation/WakeSignal.h"

namespace quorix {

// A device's command mailbox (NextAction): the main thread, radio events and
// the worker itself leave the next command here and the worker takes it over
// in its pass. Every command left wakes the worker, which otherwise sleeps
// until its next deadline: whoever writes a command need not know that the
// worker has to be told. The operations are those of the atomic it stands
// for; clearing the mailbox (daNone) wakes nobody.
class tCommandMailbox {
  public:
    explicit tCommandMailbox(const tWakeSignal& wake) : wake_(wake) {}
    tCommandMailbox(const tCommandMailbox&) = delete;
    tCommandMailbox& operator=(const tCommandMailbox&) = delete;

    tDeviceAction load() const { return value_.load(); }
    operator tDeviceAction() const { return value_.load(); }

    void store(tDeviceAction a) {
        value_.store(a);
        if (a != daNone) wake_.Notify();
    }
    tCommandMailbox& operator=(tDeviceAction a) {
        store(a);
        return *this;
    }
    tDeviceAction exchange(tDeviceAction a) {
        const tDeviceAction old = value_.exchange(a);
        if (a != daNone) wake_.Notify();
        return old;
    }
    bool compare_exchange_strong(tDeviceAction& expected, tDeviceAction desired) {
        const bool done = value_.compare_exchange_strong(expected, desired);
        if (done && desired != daNone) wake_.Notify();
        return done;
    }

  private:
    std::atomic<tDeviceAction> value_{daNone};
    const tWakeSignal& wake_;
};

}  // namespace quorix
