#pragma once

#include <compare>
#include <cstdint>

namespace quorix {

// A broken-down local date and time with milliseconds.
struct LocalTime {
    int year = 2000;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    auto operator<=>(const LocalTime&) const = default;

    // Days since 1970-01-01 of the date part (proleptic Gregorian).
    std::int64_t daysSinceEpoch() const;
    // Adds milliseconds, carrying into seconds, minutes, hours and days.
    LocalTime plusMs(std::int64_t ms) const;
};

}  // namespace quorix
