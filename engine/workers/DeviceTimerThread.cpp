#include "engine/workers/DeviceTimerThread.h"

#include <poll.h>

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
        std::lock_guard lock(mutex_);
        terminated_.store(true);
    }
    wake_.notify_all();
}

void tDeviceTimerThread::Join() {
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
            passes_.fetch_add(1);
        }
        turns_.fetch_add(1);
        pause(ThreadsSuspended.load() ? kSuspendedPause : delay_);
    }
    ended_.store(true);
}

void tDeviceTimerThread::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void tDeviceTimerThread::IdleWait(std::chrono::milliseconds bound, int fd) {
    if (bound.count() <= 0 || terminated_.load()) return;
    if (fd >= 0) {
        // Input ends the wait at once; a Wake() meanwhile is seen at the
        // latest when the bound has run out.
        {
            std::lock_guard lock(mutex_);
            if (woken_) {
                woken_ = false;
                return;
            }
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(bound.count()));
        std::lock_guard lock(mutex_);
        woken_ = false;
        return;
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, bound, [this] { return woken_ || terminated_.load(); });
    woken_ = false;
}

bool tDeviceTimerThread::WaitOrStop(std::chrono::milliseconds ms) {
    std::unique_lock lock(mutex_);
    if (ms.count() > 0) wake_.wait_for(lock, ms, [this] { return terminated_.load(); });
    return !terminated_.load();
}

void tDeviceTimerThread::pause(std::chrono::milliseconds ms) {
    if (ms.count() <= 0) return;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, ms, [this] { return terminated_.load(); });
}

}  // namespace quorix
