#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quorix {

// The main thread's event loop as the engine sees it. The Qt backend lives in
// ui/; HeadlessMainLoop serves tests and the command-line modes. Every pump is
// bounded: the main thread never waits without a limit.
class MainLoop {
  public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~MainLoop() = default;

    // Queues a task for the main thread. Thread-safe.
    virtual void post(Task task) = 0;
    // Runs queued tasks and due timers for `duration`. Main thread only.
    virtual void pumpFor(std::chrono::milliseconds duration) = 0;
    // Pumps until `done` returns true or `bound` has passed; returns `done()`.
    virtual bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) = 0;
    // The program ends: a wait whose give-up is safe (it frees nothing a
    // thread still uses) may end early. Pauses (pumpFor) end by themselves.
    virtual bool givingUp() const { return false; }
    // A repeating timer on the main thread. Main thread only.
    virtual TimerId startTimer(std::chrono::milliseconds interval, Task onTick) = 0;
    virtual void stopTimer(TimerId id) = 0;
};

}  // namespace quorix
