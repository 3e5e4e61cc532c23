#pragma once

#include <cstdint>

#include "foundation/Clock.h"

namespace quorix {

// An interval stopwatch on the injected clock.
class tTimeMeas {
  public:
    explicit tTimeMeas(const Clock& clock = systemClock()) : clock_(clock) { Start(); }

    void Start() { start_ = clock_.nowMs(); }
    // Milliseconds since Start.
    double Result_ms() const { return static_cast<double>(elapsedMs()); }
    // Microseconds since Start (the name is historical).
    std::int64_t Result_ns() const { return static_cast<std::int64_t>(elapsedMs()) * 1000; }
    // The same microsecond count as a float (the name is historical).
    double Result_s() const { return static_cast<double>(Result_ns()); }

  private:
    std::uint64_t elapsedMs() const { return clock_.nowMs() - start_; }

    const Clock& clock_;
    std::uint64_t start_ = 0;
};

// The process-wide stopwatch of the main thread.
tTimeMeas& TimeMeas();

}  // namespace quorix
