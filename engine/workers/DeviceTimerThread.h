#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/device/PassStop.h"
#include "foundation/WakeSignal.h"

namespace quorix {

// The worker thread of one device (and of anything else that wants the same
// loop): calls its work method again and again with a pause of `delay` after
// each call (0 for devices), and only once a second without calling it while
// ThreadsSuspended is set. An exception escaping one call is dropped (with a
// log line) and the loop goes on: a gauge that sends rubbish must not end its
// worker.
//
// Lifetime: the thread starts in the constructor. Terminate() only asks it to
// end; the destructor asks and joins, so whatever the work method touches must
// outlive this object, and this object lives until the thread has ended.
// The worker is its pass's stop (engine/device/PassStop.h): the long waits
// inside a pass end as soon as Terminate() is called.
class tDeviceTimerThread final : public tPassStop {
  public:
    using tOnThreadExecute = std::function<void(tDeviceTimerThread& sender)>;

    tDeviceTimerThread(tOnThreadExecute execute, std::chrono::milliseconds delay);
    ~tDeviceTimerThread() override;
    tDeviceTimerThread(const tDeviceTimerThread&) = delete;
    tDeviceTimerThread& operator=(const tDeviceTimerThread&) = delete;

    // Asks the thread to end before its next call; does not wait.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    bool StopRequested() const override { return terminated_.load(); }
    // Waits `ms` or until Terminate(); false when terminated.
    bool WaitOrStop(std::chrono::milliseconds ms) override;
    // The loop has ended; the work method will not be called again.
    bool Ended() const { return ended_.load(); }
    // Waits until the thread has ended. Called only after Terminate() by the
    // owner that is about to free what the work method touches.
    void Join();

    // For the work method of a pass that found nothing to do: waits at most
    // `bound` for input on `fd` (when >= 0), for Wake(), for `wake` (the
    // device's own wake-up, when given) or for Terminate(), whichever comes
    // first, instead of going round again at once. A line that hung up (a
    // gauge pulled) would end every wait at once: then the wait goes on
    // without it, at most kBrokenLineBound, so the worker looks at the line
    // as often as before and never spins.
    void IdleWait(std::chrono::milliseconds bound, int fd = -1, const tWakeSignal* wake = nullptr);
    // Ends an IdleWait early (a new command for the device). Any thread.
    void Wake();

    static constexpr std::chrono::milliseconds kBrokenLineBound{10};

    // Calls of the work method, and the exceptions dropped among them.
    std::uint64_t Passes() const { return passes_.load(); }
    std::uint64_t DroppedExceptions() const { return dropped_.load(); }
    // Turns of the loop, with or without a call (once a second while
    // suspended).
    std::uint64_t Turns() const { return turns_.load(); }

  private:
    void run();
    // Sleeps `ms` or until Terminate().
    void pause(std::chrono::milliseconds ms);

    tOnThreadExecute execute_;
    const std::chrono::milliseconds delay_;
    std::atomic<bool> terminated_{false};
    // Descriptors for IdleWait's poll: the stop stays signalled once given.
    tWakeSignal stopSignal_;
    tWakeSignal wakeSignal_;
    std::atomic<bool> ended_{false};
    std::atomic<std::uint64_t> passes_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> turns_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;  // last: started once every other member exists
};

}  // namespace quorix
