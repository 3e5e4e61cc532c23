#pragma once

#include <chrono>
#include <span>

namespace quorix {

// A wake-up that a thread can wait for together with file descriptors: an
// eventfd that becomes readable on Notify() and stays so until Consume().
// Notify() is one write and may be called from any thread (also where no lock
// may be taken); a Notify() before the wait is not lost, it ends the next one.
class tWakeSignal {
  public:
    tWakeSignal();
    ~tWakeSignal();
    tWakeSignal(const tWakeSignal&) = delete;
    tWakeSignal& operator=(const tWakeSignal&) = delete;

    void Notify() const;
    // Clears a pending Notify(); true when there was one.
    bool Consume() const;
    // The descriptor to poll for POLLIN; -1 when no eventfd could be made
    // (the waiter then relies on its bound alone).
    int Handle() const { return fd_; }

  private:
    int fd_ = -1;
};

// What ended a WaitForInput.
struct tWaitOutcome {
    bool input = false;   // the input descriptor is readable
    bool broken = false;  // the input descriptor hung up or failed (no more input will wake)
    int signalled = -1;   // index into `wakers` of the first one that fired, -1: none
};

// Waits at most `bound` (monotonic clock, EINTR resumed with the rest) until
// `inputFd` (when >= 0) is readable or one of `wakers` (descriptors, -1
// skipped) fired. A signal is not consumed here. An input descriptor that
// hung up is reported at once as broken: the caller must not wait on it again
// without a short bound of its own, or it would spin.
tWaitOutcome WaitForInput(int inputFd, std::span<const int> wakers, std::chrono::milliseconds bound);

}  // namespace quorix
