#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"

namespace quorix {

// Milliseconds since 30 December 1899 00:00 local time that never go back:
// when the local clock is set back, the size of the step is added to an
// offset, so the values continue from the last one handed out.
class NowTicksSource {
  public:
    explicit NowTicksSource(const Clock& clock) : clock_(clock) {}
    long double NowTicks();

  private:
    const Clock& clock_;
    std::mutex mutex_;
    long double last_ = 0;  // the last reading without offset
    long double offset_ = 0;
};

// NowTicks on the real clock.
long double NowTicks();

// Waits more than `ms` milliseconds of `clock`. With a main loop it keeps the
// windows responsive by pumping it meanwhile (main thread only); without, it
// sleeps in short steps. Returns at once for 0.
void WaitTicks(const Clock& clock, std::uint64_t ms, MainLoop* processMessages = nullptr);

}  // namespace quorix
