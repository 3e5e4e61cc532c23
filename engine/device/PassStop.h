#pragma once

// The stop of the device worker that runs on the calling thread, for the
// long waits inside one pass (an FTDI reopen's retry pauses, the ANT quiet
// wait). A stop waits a bounded time for the worker to end; a pass that sat
// out a wait of several seconds would overrun that bound, have its link
// closed under it and keep the device from getting a new worker. With these
// waits the pass sees the stop at once and ends.

#include <chrono>

namespace quorix {

// What a device worker offers the pass it runs.
class tPassStop {
  public:
    virtual ~tPassStop() = default;
    // The worker has been told to end.
    virtual bool StopRequested() const = 0;
    // Waits `ms` or until the worker is told to end; false when told to end.
    virtual bool WaitOrStop(std::chrono::milliseconds ms) = 0;
};

// The stop of the worker running on this thread; nullptr on any other thread
// (the main thread, a test calling a pass directly).
tPassStop* CurrentPassStop();

// Makes `stop` the calling thread's worker stop for the scope's lifetime.
class tPassStopScope {
  public:
    explicit tPassStopScope(tPassStop& stop);
    ~tPassStopScope();
    tPassStopScope(const tPassStopScope&) = delete;
    tPassStopScope& operator=(const tPassStopScope&) = delete;

  private:
    tPassStop* previous_;
};

// True when the calling thread's worker has been told to end.
bool PassStopRequested();

// A pause inside a pass: waits `ms`, ended early by the worker's stop; on a
// thread without a worker it simply sleeps. `sleep`, when given, takes the
// place of the wait (tests record pauses instead of waiting); the stop is
// still looked at before and after. False when the worker was told to end.
template <typename Sleep>
bool PassPause(std::chrono::milliseconds ms, const Sleep& sleep);

bool PassPause(std::chrono::milliseconds ms);

template <typename Sleep>
bool PassPause(std::chrono::milliseconds ms, const Sleep& sleep) {
    if (!sleep) return PassPause(ms);
    if (PassStopRequested()) return false;
    if (ms.count() > 0) sleep(ms);
    return !PassStopRequested();
}

}  // namespace quorix
