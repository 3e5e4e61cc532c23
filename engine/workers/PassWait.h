#pragma once

#include <chrono>

namespace quorix {

// What one pass tells its worker about the next: go round at once (bound 0),
// or sleep at most `bound` unless the line has input (`inputFd`, -1: none to
// watch), the device is woken (a command, a radio answer, a timer switched
// on) or the worker is stopped. The pass knows its next deadline (a timer
// request, an answer time-out, a radio link check, a reset wait), so an idle
// device sleeps until then instead of looking every few milliseconds.
struct tPassWait {
    // The bound of a pass that only says "idle" or "busy": the worker looks
    // again this soon even without a wake-up.
    static constexpr std::chrono::milliseconds kShortBound{10};

    std::chrono::milliseconds bound{0};
    int inputFd = -1;

    // true: idle (sleep kShortBound); false: go round at once. Implicit, so
    // a pass that answers with a plain bool keeps its meaning.
    constexpr tPassWait(bool idle) : bound(idle ? kShortBound : std::chrono::milliseconds(0)) {}
    constexpr tPassWait(std::chrono::milliseconds sleep, int fd) : bound(sleep), inputFd(fd) {}
};

}  // namespace quorix
