/*
 * Implements the real clock with POSIX clock_gettime, using a monotonic millisecond counter for
 * timing and the wall clock converted by localtime_r for calendar times, and provides one
 * process-wide instance.
 */
#include "foundation/Clock.h"

#include <ctime>

namespace quorix {

std::uint64_t SystemClock::nowMs() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000u;
}

LocalTime SystemClock::localNow() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min,         parts.tm_sec,     static_cast<int>(ts.tv_nsec / 1'000'000)};
}

Clock& systemClock() {
    // This function-local static is created on the first call, with thread-safe initialisation,
    // and lives until the process exits.
    static SystemClock clock;
    return clock;
}

}  // namespace quorix
