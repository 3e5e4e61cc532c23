#include "foundation/HeadlessMainLoop.h"

#include <algorithm>
#include <vector>

namespace quorix {

void HeadlessMainLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
}

int HeadlessMainLoop::runPending() {
    int ran = 0;
    std::deque<Task> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) {
        task();
        ++ran;
    }
    // Collect due timers first: a tick may start or stop timers.
    const std::uint64_t now = clock_.nowMs();
    std::vector<TimerId> due;
    for (const auto& [id, timer] : timers_)
        if (timer.dueMs <= now) due.push_back(id);
    for (TimerId id : due) {
        auto it = timers_.find(id);
        if (it == timers_.end()) continue;
        it->second.dueMs = now + it->second.intervalMs;
        Task tick = it->second.onTick;  // the tick may stop its own timer
        tick();
        ++ran;
    }
    return ran;
}

void HeadlessMainLoop::waitForWork(std::chrono::milliseconds maxWait) {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, maxWait, [this] { return !tasks_.empty(); });
}

void HeadlessMainLoop::pumpFor(std::chrono::milliseconds duration) {
    // Nothing to re-check: the loop sleeps until a task, a due timer or the end.
    pump([] { return false; }, duration, false);
}

bool HeadlessMainLoop::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return pump(done, bound, true);
}

bool HeadlessMainLoop::pump(const std::function<bool()>& done, std::chrono::milliseconds bound,
                            bool recheck) {
    const auto realEnd = std::chrono::steady_clock::now() + bound;
    const std::uint64_t clockEnd = clock_.nowMs() + static_cast<std::uint64_t>(bound.count());
    for (;;) {
        runPending();
        if (done()) return true;
        const auto realNow = std::chrono::steady_clock::now();
        const std::uint64_t now = clock_.nowMs();
        if (realNow >= realEnd || now >= clockEnd) return done();
        std::uint64_t nextDue = clockEnd;
        for (const auto& [id, timer] : timers_) nextDue = std::min(nextDue, timer.dueMs);
        auto wait = std::chrono::milliseconds(nextDue > now ? nextDue - now : 0);
        wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(realEnd - realNow));
        // Re-check `done` now and then even when nothing is posted.
        // A timer's due time is on the loop's clock, which a test may move
        // on from another thread: looked at as often too.
        if (recheck || !timers_.empty()) wait = std::min(wait, std::chrono::milliseconds(10));
        if (wait.count() > 0) waitForWork(wait);
    }
}

MainLoop::TimerId HeadlessMainLoop::startTimer(std::chrono::milliseconds interval, Task onTick) {
    const TimerId id = nextTimerId_++;
    const auto ms = static_cast<std::uint64_t>(interval.count());
    timers_.emplace(id, Timer{ms, clock_.nowMs() + ms, std::move(onTick)});
    return id;
}

void HeadlessMainLoop::stopTimer(TimerId id) { timers_.erase(id); }

}  // namespace quorix
