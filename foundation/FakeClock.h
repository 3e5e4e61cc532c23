#pragma once

#include <atomic>
#include <mutex>

#include "foundation/Clock.h"

namespace quorix {

// A clock that moves only when a test tells it to. Thread-safe: workers may
// read it while the test advances it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::uint64_t startMs = 1'000'000, LocalTime startLocal = {2026, 1, 1, 12, 0, 0, 0})
        : ms_(startMs), startMs_(startMs), startLocal_(startLocal) {}

    std::uint64_t nowMs() const override { return ms_.load(); }
    LocalTime localNow() const override {
        std::lock_guard lock(mutex_);
        return startLocal_.plusMs(static_cast<std::int64_t>(ms_.load() - startMs_));
    }

    void advance(std::uint64_t ms) { ms_.fetch_add(ms); }
    // Sets the calendar time that corresponds to the current tick count.
    void setLocal(LocalTime local) {
        std::lock_guard lock(mutex_);
        startLocal_ = local;
        startMs_ = ms_.load();
    }

private:
    std::atomic<std::uint64_t> ms_;
    mutable std::mutex mutex_;
    std::uint64_t startMs_;
    LocalTime startLocal_;
};

}  // namespace quorix
