#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"

namespace quorix {

// A main loop without a GUI. Timers run on the injected clock; with a fake
// clock a test calls runPending() after advancing it. pumpFor() ends when the
// duration has passed on the injected clock or in real time, whichever is
// first, so it is bounded even when a fake clock stands still.
class HeadlessMainLoop final : public MainLoop {
public:
    explicit HeadlessMainLoop(const Clock& clock = systemClock()) : clock_(clock) {}

    void post(Task task) override;
    void pumpFor(std::chrono::milliseconds duration) override;
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) override;
    TimerId startTimer(std::chrono::milliseconds interval, Task onTick) override;
    void stopTimer(TimerId id) override;

    // Runs every queued task and every due timer once; returns how many ran.
    int runPending();

private:
    struct Timer {
        std::uint64_t intervalMs;
        std::uint64_t dueMs;
        Task onTick;
    };

    // Waits for a post or until `maxWait` of real time; never longer.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds bound, bool recheck);
    void waitForWork(std::chrono::milliseconds maxWait);

    const Clock& clock_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimerId_ = 1;
};

}  // namespace quorix
