#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quorix {

class MainLoop;

// Scheduling class a receiver asks for its worker. Time-critical needs the
// right to raise priority (CAP_SYS_NICE or an rtprio limit); without it the
// worker runs at normal priority and the first refusal in the program is
// logged.
enum class WorkerPriority { Normal, TimeCritical };

// The SCHED_FIFO priority of a time-critical worker: above every normal
// thread, well below the kernel's interrupt threads (50) and its watchdogs
// (99), so a receiver that spins cannot starve the USB and serial interrupt
// handling it waits for.
inline constexpr int kTimeCriticalPriority = 15;

// The worker thread of a radio receiver (FM2 transceiver, ANT stick,
// blue-DAT receiver, steute receiver) or an emulated interface box: calls the
// work method after every pause (1 ms unless given), and once a second
// without calling it while ThreadsSuspended is set. An exception escaping
// the work method ends the worker (the work methods catch their own); it is
// logged.
//
// Lifetime: the receiver owns its tTimerThread. Close() asks the thread to
// end and waits a bounded time (pumping the main loop when one is given); the
// destructor joins, so the receiver and everything its work method touches
// outlive the thread even when Close() gave up waiting.
class tTimerThread {
public:
    using tOnThreadExecute = std::function<void()>;

    // `pause` is the wait between two passes: 1 ms for the radio receivers
    // (an emulated box sleeps on its port inside its pass).
    tTimerThread(std::string name, WorkerPriority priority,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(1));
    ~tTimerThread();
    tTimerThread(const tTimerThread&) = delete;
    tTimerThread& operator=(const tTimerThread&) = delete;

    // Starts the thread calling `execute`. ThreadRunning() is true from here
    // until the thread has ended.
    void Start(tOnThreadExecute execute);
    // Asks the thread to end after its current pass; does not wait.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    bool ThreadRunning() const { return running_.load(); }
    // How many times the work method was called (diagnostics and tests).
    std::uint64_t Passes() const { return passes_.load(); }

    // For the work method of a pass that found nothing to do and knows that
    // nothing comes without a Wake(): the pause after this pass lasts up to
    // `bound` instead of the usual one. Worker thread only.
    void IdleFor(std::chrono::milliseconds bound) { idleFor_ = bound; }
    // Ends such a pause (new work queued). Any thread; a Wake() before the
    // pause is not lost, the pause after the next pass is the usual one.
    void Wake();

    // Terminates and waits until the thread has ended or `bound` has passed,
    // pumping `loop` meanwhile when given; true when it ended.
    bool Close(std::chrono::milliseconds bound = std::chrono::milliseconds(2000), MainLoop* loop = nullptr);
    // Terminates and waits, without a bound, until the thread has ended: for
    // an owner about to free what the work method uses after Close() gave up.
    void Join();

private:
    void run(tOnThreadExecute execute);
    void applyPriority();
    // Sleeps `ms` or until Terminate(); false when terminated.
    bool pause(std::chrono::milliseconds ms);

    std::string name_;
    WorkerPriority priority_;
    std::chrono::milliseconds pause_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> passes_{0};
    std::chrono::milliseconds idleFor_{0};  // worker thread only
    bool woken_ = false;                    // under mutex_
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace quorix
