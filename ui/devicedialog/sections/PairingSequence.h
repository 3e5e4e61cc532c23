#pragma once

// A flow of the device settings dialog that waits in between: a list of
// steps (do something, pause, wait for a condition with a bound) that runs
// as far as it can each time it is stepped, with the time taken from the
// program's clock. The dialog steps it from a timer, so the window stays
// responsive without a nested wait; tests step it on a fake clock. Every
// wait has a bound. Qt-free.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Clock.h"

namespace quorix {

class PairingSequence {
  public:
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;
    // Runs when a wait's bound passed; true: the flow goes on with the next
    // step, false: it ends here.
    using OnTimeout = std::function<bool()>;

    explicit PairingSequence(const Clock& clock) : clock_(clock) {}

    // Building (before Start).
    PairingSequence& Do(Action action);
    PairingSequence& Pause(std::uint64_t ms);
    PairingSequence& WaitUntil(Condition done, std::uint64_t boundMs, OnTimeout onTimeout);

    // Starts the steps; the first ones run at the next Step().
    void Start();
    // Runs every step that can run now. Returns Running(). Does nothing when
    // called from inside one of its own steps (a step that shows a modal
    // window lets the dialog's timer fire again).
    bool Step();
    // Ends the flow; the steps after the current one do not run.
    void Stop() { running_ = false; }
    bool Running() const { return running_; }
    // Drops the steps (before building a new flow; not while running).
    void Clear();

  private:
    struct Entry {
        Action action;
        Condition done;  // a wait: until it holds (none: a pause)
        std::uint64_t boundMs = 0;
        OnTimeout onTimeout;
        bool isWait = false;
    };

    const Clock& clock_;
    std::vector<Entry> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
    bool stepping_ = false;
    bool waitStarted_ = false;
    std::uint64_t waitStart_ = 0;
};

}  // namespace quorix
