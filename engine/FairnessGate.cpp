#include "engine/FairnessGate.h"

#include <chrono>
#include <thread>

#include "engine/Device.h"

namespace quorix {

tFairnessGate::Guard::Guard(std::atomic<bool>& sema) : sema_(sema) {
    // Held only for a scan of the device list, so the wait is short.
    while (sema_.exchange(true, std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool tFairnessGate::Synchronize(int devIdx) {
    Guard guard(sema_);
    const int count = devices_.Count();
    if (devIdx < 0 || devIdx >= count) return false;
    tDevice& own = devices_.At(devIdx);
    if (!own.Handled) {
        own.Handled = true;
        return true;
    }
    // A device whose worker is not running never takes its pass, so it must
    // not hold the cycle up for the others.
    for (int i = 0; i < count; ++i) {
        const tDevice& d = devices_.At(i);
        if (d.IsOpen.load() && d.ThreadRunning.load() && !d.Handled) return false;
    }
    for (int i = 0; i < count; ++i) devices_.At(i).Handled = false;
    return false;
}

}  // namespace quorix
