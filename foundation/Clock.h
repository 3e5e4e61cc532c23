#pragma once

#include <cstdint>

#include "foundation/LocalTime.h"

namespace quorix {

// The program's one source of time. Every timeout and wait takes its
// milliseconds from nowMs(), a 64-bit monotonic counter that never wraps, so
// tests can inject a fake clock and step it deterministically.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual std::uint64_t nowMs() const = 0;
    // The local calendar date and time (for log file names and time texts).
    virtual LocalTime localNow() const = 0;
};

// The real clock: CLOCK_MONOTONIC and the local time zone.
class SystemClock final : public Clock {
public:
    std::uint64_t nowMs() const override;
    LocalTime localNow() const override;
};

// The process-wide real clock.
Clock& systemClock();

}  // namespace quorix
