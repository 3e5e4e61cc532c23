/*
 * Converts between a civil date and a count of days since 1970-01-01. plusMs uses that count to
 * turn a whole date and time into one millisecond total and back again, so every carry comes from
 * the arithmetic.
 */
#include "foundation/LocalTime.h"

namespace quorix {
namespace {

// Howard Hinnant's days-from-civil algorithm.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that Feb 29 ends a year. For 1970-01-01, y becomes 1969, doy
    // is 306, doe is 135080 and era 4 adds 584388; the sum is 719468, and subtracting 719468 gives
    // day 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

}  // namespace

std::int64_t LocalTime::daysSinceEpoch() const {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

LocalTime LocalTime::plusMs(std::int64_t ms) const {
    constexpr std::int64_t kDayMs = 86'400'000;
    std::int64_t total = daysSinceEpoch() * kDayMs + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond + ms;
    std::int64_t days = total / kDayMs;
    std::int64_t rest = total % kDayMs;
    // Division truncates toward zero, so a negative total is floored here. For example, epoch plus
    // -1 ms gives days 0 and rest -1, which becomes day -1 and rest 86399999, that is 1969-12-31
    // 23:59:59.999.
    if (rest < 0) {
        rest += kDayMs;
        --days;
    }
    LocalTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    t.second = static_cast<int>(rest % 60);
    rest /= 60;
    t.minute = static_cast<int>(rest % 60);
    t.hour = static_cast<int>(rest / 60);
    return t;
}

}  // namespace quorix
