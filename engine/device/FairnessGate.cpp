#include "engine/device/FairnessGate.h"

#include <chrono>
#include <thread>

#include "engine/device/Device.h"

namespace quorix {

bool tFairnessGate::Synchronize(int devIdx) {
    Guard guard(lock_, sema_);
    const int count = devices_.Count();
    if (devIdx < 0 || devIdx >= count) return false;
    tDevice& own = devices_.At(devIdx);
    if (!own.Handled) {
        own.Handled = true;
        // The last pass of a cycle lets the waiting workers go at once.
        if (cycleComplete()) signalCycle();
        return true;
    }
    if (!cycleComplete()) return false;
    for (int i = 0; i < count; ++i) devices_.At(i).Handled = false;
    signalCycle();
    return false;
}

bool tFairnessGate::cycleComplete() {
    // A device whose worker is not running never takes its pass, so it must
    // not hold the cycle up for the others.
    const int count = devices_.Count();
    for (int i = 0; i < count; ++i) {
        const tDevice& d = devices_.At(i);
        if (d.IsOpen.load() && d.ThreadRunning.load() && !d.Handled && !d.WorkerAsleep.load()) return false;
    }
    return true;
}

void tFairnessGate::signalCycle() {
    {
        std::lock_guard lock(cycleMutex_);
        cycleMark_.fetch_add(1, std::memory_order_acq_rel);
    }
    cycleDone_.notify_all();
}

void tFairnessGate::WaitForCycle(std::uint64_t seen, std::chrono::milliseconds bound) {
    std::unique_lock lock(cycleMutex_);
    cycleDone_.wait_for(lock, bound, [&] { return cycleMark_.load(std::memory_order_acquire) != seen; });
}

}  // namespace quorix
