/*
 * Runs the steps built by Do, Pause and WaitUntil in order. Each Step runs actions at once and
 * stops at the first wait that is neither met nor past its bound; the next Step resumes there. A
 * wait's start is taken when Step first reaches it. While Step runs, stepping_ makes a nested Step
 * only report running_ and makes Clear do nothing, so the list being walked is never dropped.
 */
#include "ui/devicedialog/sections/PairingSequence.h"

namespace quorix {

PairingSequence& PairingSequence::Do(Action action) {
    steps_.push_back({std::move(action), {}, 0, {}, false});
    return *this;
}

PairingSequence& PairingSequence::Pause(std::uint64_t ms) {
    // A pause is a wait with no condition, so only its bound ends it.
    steps_.push_back({{}, {}, ms, {}, true});
    return *this;
}

PairingSequence& PairingSequence::WaitUntil(Condition done, std::uint64_t boundMs, OnTimeout onTimeout) {
    steps_.push_back({{}, std::move(done), boundMs, std::move(onTimeout), true});
    return *this;
}

void PairingSequence::Start() {
    next_ = 0;
    waitStarted_ = false;
    running_ = !steps_.empty();
}

void PairingSequence::Clear() {
    // A Clear from inside a step would drop the entry that e still refers to.
    if (stepping_) return;
    steps_.clear();
    next_ = 0;
    running_ = false;
}

bool PairingSequence::Step() {
    if (stepping_) return running_;
    stepping_ = true;
    while (running_ && next_ < steps_.size()) {
        Entry& e = steps_[next_];
        if (!e.isWait) {
            // next_ moves before the action runs, so an action that calls Start leaves the flow at
            // step 0 rather than 1.
            ++next_;
            e.action();
            continue;
        }
        const std::uint64_t now = clock_.nowMs();
        if (!waitStarted_) {
            waitStarted_ = true;
            waitStart_ = now;
        }
        // The condition is checked before the bound, so a condition that holds at the bound still
        // counts as met.
        if (e.done && e.done()) {
            waitStarted_ = false;
            ++next_;
            continue;
        }
        // Example: start 5000, bound 20000: at 24999 the wait goes on; at 25000 it ends.
        if (now - waitStart_ < e.boundMs) break;
        waitStarted_ = false;
        ++next_;
        // A pause or a wait without onTimeout goes on; onTimeout returning false ends the flow.
        if (e.done && e.onTimeout && !e.onTimeout()) running_ = false;
    }
    if (next_ >= steps_.size()) running_ = false;
    stepping_ = false;
    return running_;
}

}  // namespace quorix
