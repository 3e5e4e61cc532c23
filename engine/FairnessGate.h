#pragma once

#include <atomic>
#include <utility>

#include "engine/DeviceSet.h"

namespace quorix {

// The fairness cycle of the device workers: a worker that has had its pass
// in the current cycle waits until every other open device with a running
// worker has had one too; then a new cycle begins. So a slow gauge slows the
// others down to its pace but none starves.
//
// One lock guards the whole test of a worker's own mark, the scan and the
// clearing, so two workers can never both find the cycle complete. The lock
// is the data module's ThreadSema flag, taken by one atomic test-and-set with
// a 1 ms sleep between tries.
class tFairnessGate {
  public:
    tFairnessGate(tDeviceSet& devices, std::atomic<bool>& threadSema)
        : devices_(devices), sema_(threadSema) {}

    // Called by the worker of device `devIdx` before each pass; true: do the
    // pass. False: the caller sleeps 1 ms and asks again.
    bool Synchronize(int devIdx);

    // Runs `f` under the gate's lock: for changes of the device list, and
    // for the lock-step of continuous timer requests.
    template <typename F>
    decltype(auto) Locked(F&& f) {
        Guard guard(sema_);
        return std::forward<F>(f)();
    }

  private:
    class Guard {
      public:
        explicit Guard(std::atomic<bool>& sema);
        ~Guard() { sema_.store(false, std::memory_order_release); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        std::atomic<bool>& sema_;
    };

    tDeviceSet& devices_;
    std::atomic<bool>& sema_;
};

}  // namespace quorix
