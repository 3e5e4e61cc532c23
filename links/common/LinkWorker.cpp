/*
 * Runs a receiver's work method in a loop on a thread of its own. Each pass calls the work method
 * unless ThreadsSuspended is set, then sleeps on a condition variable: for the usual pause, for a
 * longer idle bound the pass asked for, or for one second while suspended. Terminate() and Wake()
 * set their flag under mutex_ and notify, so a sleeping worker wakes early. Close() waits a
 * bounded time for running_ to drop; Join() and the destructor wait without a bound.
 */
#include "links/common/LinkWorker.h"

#include <pthread.h>
#include <sched.h>

#include <exception>
#include <string>

#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "links/common/ThreadsSuspended.h"

namespace quorix {

tTimerThread::tTimerThread(std::string name, WorkerPriority priority, std::chrono::milliseconds pause)
    : name_(std::move(name)), priority_(priority), pause_(pause) {}

tTimerThread::~tTimerThread() {
    Join();
}

void tTimerThread::Join() {
    Terminate();
    // A Join reached on the worker thread itself, from inside the work method, only terminates,
    // because std::thread::join on the calling thread throws.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void tTimerThread::Start(tOnThreadExecute execute) {
    // A thread that ended but was never joined is still joinable, so a worker cannot be restarted
    // until Close() or Join() has joined it.
    if (thread_.joinable()) return;
    terminated_ = false;
    running_ = true;
    thread_ = std::thread([this, execute = std::move(execute)]() mutable { run(std::move(execute)); });
}

void tTimerThread::Terminate() {
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}

bool tTimerThread::pause(std::chrono::milliseconds ms) {
    std::unique_lock lock(mutex_);
    // Example: with IdleFor(500 ms) and a usual pause of 1 ms, the wait lasts up to 500 ms and
    // ends on Wake(). With idleFor_ at 0, the wait is 1 ms and ignores woken_.
    const bool idle = idleFor_ > ms;
    const std::chrono::milliseconds wait = idle ? idleFor_ : ms;
    // The bound applies to one pause only and must be asked for again by the next idle pass.
    idleFor_ = std::chrono::milliseconds(0);
    // Only the long pause of an idle pass ends on Wake(): work that came
    // during the pass that found none is not left waiting for it.
    wake_.wait_for(lock, wait, [this, idle] { return terminated_.load() || (idle && woken_); });
    // Each Wake() counts for one pause. A Wake() that came before an idle pause ends that pause at
    // once.
    woken_ = false;
    return !terminated_.load();
}

void tTimerThread::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void tTimerThread::applyPriority() {
    if (priority_ != WorkerPriority::TimeCritical) return;
    sched_param param{};
    param.sched_priority = kTimeCriticalPriority;
    // Without the right to raise priority the call fails, and the thread keeps its normal
    // scheduling.
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return;
    // Every receiver of the program is refused alike; one line says it.
    static std::atomic<bool> refusalLogged{false};
    // exchange() lets only the first refusal among all workers write the line.
    if (!refusalLogged.exchange(true))
        FrmDiag().AddLog(name_ + ": no right to real-time priority (CAP_SYS_NICE or an rtprio limit of " +
                         std::to_string(kTimeCriticalPriority) +
                         "), time-critical workers run at normal priority");
}

void tTimerThread::run(tOnThreadExecute execute) {
    applyPriority();
    try {
        for (;;) {
            // This check catches a Terminate() that arrives after Start() but before the first
            // pass.
            if (terminated_) break;
            const bool suspended = ThreadsSuspended.load();
            if (!suspended && execute) {
                execute();
                passes_.fetch_add(1);
            }
            if (!pause(suspended ? std::chrono::milliseconds(1000) : pause_)) break;
        }
    } catch (const std::exception& e) {
        FrmDiag().AddLog(name_ + ": worker ended by an error: " + e.what());
    } catch (...) {
        FrmDiag().AddLog(name_ + ": worker ended by an unknown error");
    }
    // running_ drops only here, whether the loop ended or an exception ended it, so Close() waits
    // for the last pass to finish.
    running_ = false;
}

bool tTimerThread::Close(std::chrono::milliseconds bound, MainLoop* loop) {
    // The worker never started or has already ended, so the join returns at once.
    if (!running_) {
        if (thread_.joinable()) thread_.join();
        return true;
    }
    Terminate();
    bool ended = false;
    if (loop) {
        ended = loop->pumpUntil([this] { return !running_.load(); }, bound);
    } else {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (running_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = !running_;
    }
    // If the bound passed, the thread stays unjoined, and the destructor's Join() waits for it.
    if (ended && thread_.joinable()) thread_.join();
    return ended;
}

}  // namespace quorix
