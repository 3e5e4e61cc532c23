/*
 * Runs one device's worker loop on its own thread. Each turn calls the work method unless
 * ThreadsSuspended is set, counts passes, dropped exceptions and turns, then pauses on a condition
 * variable. Terminate() sets the flag under the mutex and signals both the condition variable and
 * a stop descriptor. That way a pause, WaitOrStop and an IdleWait poll all end promptly. IdleWait
 * polls the line and the wake descriptors, then consumes the wake-ups they may hold.
 */
#include "engine/workers/DeviceTimerThread.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "foundation/DiagLog.h"
#include "links/common/ThreadsSuspended.h"

namespace quorix {

namespace {
constexpr std::chrono::milliseconds kSuspendedPause{1000};
}

tDeviceTimerThread::tDeviceTimerThread(tOnThreadExecute execute, std::chrono::milliseconds delay)
    : execute_(std::move(execute)), delay_(delay), thread_([this] { run(); }) {}

tDeviceTimerThread::~tDeviceTimerThread() {
    Terminate();
    Join();
}

void tDeviceTimerThread::Terminate() {
    {
        // Set under the mutex, so a waiter cannot test the predicate and then miss the notify that
        // follows.
        std::lock_guard lock(mutex_);
        terminated_.store(true);
    }
    stopSignal_.Notify();
    wake_.notify_all();
}

void tDeviceTimerThread::Join() {
    // Skipped on the worker thread itself, where joining its own thread would fail, for example
    // when the destructor runs inside the work method.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void tDeviceTimerThread::run() {
    const tPassStopScope stopScope(*this);
    while (!terminated_.load()) {
        const bool suspended = ThreadsSuspended.load();
        if (execute_ && !suspended) {
            try {
                execute_(*this);
            } catch (const std::exception& e) {
                dropped_.fetch_add(1);
                FrmDiag().AddLog(std::string("Device worker: pass failed: ") + e.what());
            } catch (...) {
                dropped_.fetch_add(1);
                FrmDiag().AddLog("Device worker: pass failed");
            }
            // Counted whether the call returned or threw, so Passes includes the dropped ones.
            passes_.fetch_add(1);
        }
        turns_.fetch_add(1);
        // Suspension is read again here, so a suspension set during the pass already gets the
        // one-second pause.
        pause(ThreadsSuspended.load() ? kSuspendedPause : delay_);
    }
    ended_.store(true);
}

void tDeviceTimerThread::Wake() {
    wakeSignal_.Notify();
}

void tDeviceTimerThread::IdleWait(std::chrono::milliseconds bound, int fd, const tWakeSignal* wake) {
    if (bound.count() <= 0 || terminated_.load()) return;
    const std::array<int, 3> wakers{stopSignal_.Handle(), wakeSignal_.Handle(),
                                    wake != nullptr ? wake->Handle() : -1};
    const tWaitOutcome out = WaitForInput(fd, wakers, bound);
    // When the line hung up and no waker fired, the wait is repeated without the line for at most
    // 10 ms, so the loop never spins on the broken descriptor.
    if (out.broken && out.signalled < 0) WaitForInput(-1, wakers, std::min(bound, kBrokenLineBound));
    // Whatever the wakers changed before their wake-up is seen by the next
    // pass, which comes after this.
    wakeSignal_.Consume();
    if (wake != nullptr) wake->Consume();
}

bool tDeviceTimerThread::WaitOrStop(std::chrono::milliseconds ms) {
    std::unique_lock lock(mutex_);
    // A zero or negative wait returns at once but still reports termination.
    if (ms.count() > 0) wake_.wait_for(lock, ms, [this] { return terminated_.load(); });
    return !terminated_.load();
}

void tDeviceTimerThread::pause(std::chrono::milliseconds ms) {
    if (ms.count() <= 0) return;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, ms, [this] { return terminated_.load(); });
}

}  // namespace quorix
