/*
 * Implements tWakeSignal on a non-blocking eventfd: Notify adds to its counter and Consume reads
 * the counter back down to zero. WaitForInput polls one input descriptor and up to four such wake
 * descriptors together, until one is ready or a steady-clock deadline passes. It only reports
 * readiness, so the caller has to Consume the signal named by `signalled`.
 */
#include "foundation/WakeSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace quorix {

tWakeSignal::tWakeSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

tWakeSignal::~tWakeSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void tWakeSignal::Notify() const {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    // A full counter (never reached in practice) is still readable: the
    // wake-up is there either way.
    [[maybe_unused]] const auto n = ::write(fd_, &one, sizeof one);
}

bool tWakeSignal::Consume() const {
    if (fd_ < 0) return false;
    std::uint64_t count = 0;
    // Reading an eventfd returns the whole counter and resets it, so one Consume clears several
    // Notify calls. With a zero counter the non-blocking read fails, and false is returned.
    return ::read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

tWaitOutcome WaitForInput(int inputFd, std::span<const int> wakers, std::chrono::milliseconds bound) {
    // Wakers after the fourth are not polled.
    constexpr std::size_t kMaxSignals = 4;
    std::array<pollfd, kMaxSignals + 1> fds{};
    // Maps each poll slot back to its index in `wakers`, with -1 for the input. Skipped wakers
    // leave no slot: for wakers {-1, 7} with an input, descriptor 7 sits in slot 1 and maps to
    // index 1.
    std::array<int, kMaxSignals + 1> signalIndex{};
    nfds_t n = 0;
    if (inputFd >= 0) {
        fds[n] = {inputFd, POLLIN, 0};
        signalIndex[n++] = -1;
    }
    for (std::size_t i = 0; i < wakers.size() && i < kMaxSignals; ++i) {
        if (wakers[i] < 0) continue;
        fds[n] = {wakers[i], POLLIN, 0};
        signalIndex[n++] = static_cast<int>(i);
    }
    tWaitOutcome out;
    using Steady = std::chrono::steady_clock;
    // A negative bound is treated as 0, which gives one poll that returns at once.
    const auto end = Steady::now() + std::max(bound, std::chrono::milliseconds(0));
    for (;;) {
        // Rounding up means 0.3 ms left waits 1 ms rather than polling with timeout 0 before the
        // deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now());
        const int timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        // With nothing to poll, the call just sleeps out the remaining time.
        const int r = n > 0 ? ::poll(fds.data(), n, timeout) : ::poll(nullptr, 0, timeout);
        // An interrupted poll resumes with the recomputed remainder. An EINTR at or after the
        // deadline ends the wait with nothing set.
        if (r < 0 && errno == EINTR && Steady::now() < end) continue;
        if (r <= 0) return out;
        for (nfds_t i = 0; i < n; ++i) {
            const short ev = fds[i].revents;
            if (ev == 0) continue;
            if (signalIndex[i] < 0) {
                // POLLHUP or POLLERR without POLLIN counts as broken. With POLLIN also set, input
                // is reported, so any remaining data is still read.
                if (ev & POLLIN)
                    out.input = true;
                else
                    out.broken = true;
            } else if (out.signalled < 0) {
                out.signalled = signalIndex[i];
            }
        }
        return out;
    }
}

}  // namespace quorix
