#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "engine/device/DeviceSet.h"

namespace quorix {

// The fairness cycle of the device workers: a worker that has had its pass
// in the current cycle waits until every other open device with a running
// worker has had one too; then a new cycle begins. So a slow gauge slows the
// others down to its pace but none starves. A worker asleep between passes
// (nothing due until its next deadline or wake-up) counts as having had its
// pass: its pass would have found nothing to do.
//
// One lock guards the whole test of a worker's own mark, the scan and the
// clearing, so two workers can never both find the cycle complete. The lock
// is a mutex; the data module's ThreadSema flag shows while it is held.
// Waiters sleep in the mutex and are handed the lock when it is let go: the
// workers of gauges answering at the same moment all wake at once, and a
// lock taken by test-and-set with sleeps between tries would keep the last
// of them waiting tens of milliseconds.
class tFairnessGate {
  public:
    tFairnessGate(tDeviceSet& devices, std::atomic<bool>& threadSema)
        : devices_(devices), sema_(threadSema) {}

    // Called by the worker of device `devIdx` before each pass; true: do the
    // pass. False: the caller waits for the cycle (WaitForCycle) and asks again.
    bool Synchronize(int devIdx);

    // A worker refused by Synchronize waits here instead of sleeping blind:
    // read the mark before Synchronize, then wait until the cycle it belongs
    // to is complete (every counted device had its pass) or `bound` has
    // passed. The bound covers what changes without a signal (a device that
    // closes, a worker that stops).
    std::uint64_t CycleMark() const { return cycleMark_.load(std::memory_order_acquire); }
    void WaitForCycle(std::uint64_t seen, std::chrono::milliseconds bound);
    // Tells the workers waiting for the cycle to look again: a device went
    // to sleep between passes (tDevice::WorkerAsleep) and may have been the
    // last one they waited for.
    void Nudge() { signalCycle(); }

    // Runs `f` under the gate's lock: for changes of the device list, and
    // for the lock-step of continuous timer requests.
    template <typename F>
    decltype(auto) Locked(F&& f) {
        Guard guard(lock_, sema_);
        return std::forward<F>(f)();
    }

  private:
    class Guard {
      public:
        Guard(std::mutex& lock, std::atomic<bool>& sema) : lock_(lock), sema_(sema) {
            lock_.lock();
            sema_.store(true, std::memory_order_release);
        }
        ~Guard() {
            sema_.store(false, std::memory_order_release);
            lock_.unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        std::mutex& lock_;
        std::atomic<bool>& sema_;
    };

    // Whether every open device with a running worker had its pass (under
    // the lock).
    bool cycleComplete();
    void signalCycle();

    tDeviceSet& devices_;
    std::atomic<bool>& sema_;
    std::mutex lock_;
    std::atomic<std::uint64_t> cycleMark_{0};
    std::mutex cycleMutex_;
    std::condition_variable cycleDone_;
};

}  // namespace quorix
