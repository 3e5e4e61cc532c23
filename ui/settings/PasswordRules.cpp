/*
 * Counts failed lift attempts and turns the count into a lockout delay.
 */
#include "ui/settings/PasswordRules.h"

#include <algorithm>
#include <utility>

namespace quorix {

tPasswordRules::tPasswordRules(bool activate, OpensLock opensLock, std::chrono::milliseconds firstDelay)
    : activate_(activate), opensLock_(std::move(opensLock)), firstDelay_(firstDelay) {}

bool tPasswordRules::ActivateEnabled(std::string_view keyword, std::string_view repeat) {
    return !keyword.empty() && keyword == repeat;
}

bool tPasswordRules::TryLift(std::string_view keyword) {
    // An empty entry, or a missing check, counts as a failure.
    if (!keyword.empty() && opensLock_ && opensLock_(keyword)) return true;
    ++failures_;
    return false;
}

std::chrono::milliseconds tPasswordRules::Delay() const {
    if (failures_ == 0) return std::chrono::milliseconds{0};
    auto delay = firstDelay_;
    // Example: with 500 ms and three failures, the delay grows 500, 1000, 2000. The outer max
    // keeps a first delay that is above the longest.
    for (int i = 1; i < failures_ && delay < kLongestDelay; ++i) delay *= 2;
    return std::min(delay, std::max(kLongestDelay, firstDelay_));
}

}  // namespace quorix
