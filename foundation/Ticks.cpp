#include "foundation/Ticks.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quorix {

long double NowTicksSource::NowTicks() {
    // Whole milliseconds from the calendar fields, so no precision is lost.
    const LocalTime t = clock_.localNow();
    constexpr std::int64_t kDaysFrom1899To1970 = 25569;
    const std::int64_t ms = (t.daysSinceEpoch() + kDaysFrom1899To1970) * 86'400'000LL +
                            ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    const auto now = static_cast<long double>(ms);
    std::lock_guard lock(mutex_);
    if (now < last_) offset_ += last_ - now;
    last_ = now;
    return now + offset_;
}

long double NowTicks() {
    static NowTicksSource source(systemClock());
    return source.NowTicks();
}

void WaitTicks(const Clock& clock, std::uint64_t ms, MainLoop* processMessages) {
    if (ms == 0) return;
    const std::uint64_t start = clock.nowMs();
    for (;;) {
        const std::uint64_t elapsed = clock.nowMs() - start;
        if (elapsed > ms) return;
        // Short steps: a fake clock in a test may jump ahead at any time.
        const auto step = std::chrono::milliseconds(std::min<std::uint64_t>(ms - elapsed + 1, 5));
        if (processMessages)
            processMessages->pumpFor(step);
        else
            std::this_thread::sleep_for(step);
    }
}

}  // namespace quorix
