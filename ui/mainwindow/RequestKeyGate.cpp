/*
 * Times request keys against the clock: each key is ignored, blocked or handed on.
 */
#include "ui/mainwindow/RequestKeyGate.h"

namespace quorix {

namespace {
constexpr std::uint64_t kKeyPauseMs = 100;
constexpr std::uint64_t kBlockedPauseMs = 10000;
}  // namespace

KeyVerdict RequestKeyGate::onKey(bool blocked) {
    const std::uint64_t now = clock_.nowMs();
    if (winKeyTick_ && now <= *winKeyTick_ + kKeyPauseMs) return KeyVerdict::Ignored;
    // A blocked key at 5000 stores 15000, so keys up to 15100 are ignored. A key handed on stores
    // now instead.
    winKeyTick_ = now + kBlockedPauseMs;
    if (blocked) return KeyVerdict::Blocked;
    winKeyTick_ = now;
    return KeyVerdict::HandedOn;
}

}  // namespace quorix
