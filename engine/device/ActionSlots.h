#pragma once

// A device's running action (AktAction) and its command mailbox (NextAction)
// held in one atomic word. The worker takes the mailbox's command over as the
// running one, the settings dialog withdraws a command of its own or aborts
// it while it runs, and a waiter reads both to see the device idle: each of
// these is one atomic step on the word, so none of them can fall between the
// other's reading and writing. A command is thus always visible in one of the
// two places until it has run, and one that was withdrawn never starts.
//
// The two views below stand for the atomics they replace: load, store,
// exchange and compare-and-swap change only their own half of the word.

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/device/DeviceActions.h"

namespace quorix {

class tActionSlots {
  public:
    tActionSlots() = default;
    tActionSlots(const tActionSlots&) = delete;
    tActionSlots& operator=(const tActionSlots&) = delete;

    enum Half { kNext, kRunning };

    tDeviceAction Load(Half h) const { return Of(word_.load(), h); }
    // The previous value of the half.
    tDeviceAction Exchange(Half h, tDeviceAction a);
    bool CompareExchange(Half h, tDeviceAction& expected, tDeviceAction desired);

    // The mailbox's command becomes the running one and the mailbox empty, in
    // one step. The command taken, daNone when there was none.
    tDeviceAction Take();
    // One step: a running command that is `ours` gets the abort in the
    // mailbox (whatever the mailbox held); otherwise a pending one that is
    // `ours` is dropped. True when the abort was left.
    bool Withdraw(const std::function<bool(tDeviceAction)>& ours);

    // Tests: runs inside Take after the command was read and before it is
    // taken, so that a test can put another thread's step exactly there.
    // Set only while no worker runs.
    std::function<void(tDeviceAction)> TakeProbe;

  private:
    using Word = std::uint16_t;
    static tDeviceAction Of(Word w, Half h) {
        return static_cast<tDeviceAction>(h == kNext ? (w & 0xFFu) : (w >> 8));
    }
    static Word With(Word w, Half h, tDeviceAction a) {
        const auto v = static_cast<Word>(static_cast<std::uint8_t>(a));
        return h == kNext ? static_cast<Word>((w & 0xFF00u) | v)
                          : static_cast<Word>((w & 0x00FFu) | (v << 8));
    }
    static_assert(sizeof(tDeviceAction) == 1);
    std::atomic<Word> word_{0};
    static_assert(std::atomic<Word>::is_always_lock_free);
};

// The running action: set by the worker (and the radio callback thread),
// read by everyone.
class tRunningAction {
  public:
    explicit tRunningAction(tActionSlots& shared) : slots_(shared) {}
    tRunningAction(const tRunningAction&) = delete;
    tRunningAction& operator=(const tRunningAction&) = delete;

    tDeviceAction load() const { return slots_.Load(tActionSlots::kRunning); }
    operator tDeviceAction() const { return load(); }
    void store(tDeviceAction a) { slots_.Exchange(tActionSlots::kRunning, a); }
    tRunningAction& operator=(tDeviceAction a) {
        store(a);
        return *this;
    }
    tDeviceAction exchange(tDeviceAction a) { return slots_.Exchange(tActionSlots::kRunning, a); }
    bool compare_exchange_strong(tDeviceAction& expected, tDeviceAction desired) {
        return slots_.CompareExchange(tActionSlots::kRunning, expected, desired);
    }

  private:
    tActionSlots& slots_;
};

}  // namespace quorix
