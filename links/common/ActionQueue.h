#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <span>

namespace quorix {

// The command queue of a radio receiver: a ring of 100 slots (numbered 1 to
// 100 as the receivers count them) plus one priority slot that is taken
// before the ring. The device engine, dialogs and the receiver's own worker
// add; only the worker takes. `Action{}` (the enumeration's first member)
// marks an empty slot. `PayloadSize` is 0 for receivers whose actions carry
// no bytes; the ANT stick keeps 20 bytes a slot, of which 10 are used.
//
// Every operation takes the receiver's lock, which the receiver also uses for
// its channel table (see lock()).
template <typename Action, std::size_t PayloadSize = 0>
class tActionQueue {
public:
    static constexpr int kSlots = 100;
    static constexpr std::size_t kStoredPayload = PayloadSize < 10 ? PayloadSize : 10;
    using Payload = std::array<std::uint8_t, PayloadSize>;

    struct Taken {
        Action action{};
        std::uint8_t channel = 0;
        Payload payload{};
    };

    // Refuses adds and inserts while set. Nothing in the program sets it; it
    // is kept for the receivers that check it.
    bool Pause = false;

    // Queues `action` for `channel`; false while paused or when 99 actions
    // already wait (one more would make the ring look empty and lose them all).
    bool AddNextAction(Action action, std::uint8_t channel, std::span<const std::uint8_t> bytes = {}) {
        std::lock_guard lock(mutex_);
        if (Pause || next(wrPtr_) == rdPtr_) return false;
        wrPtr_ = next(wrPtr_);
        store(ring_[index(wrPtr_)], action, channel, bytes);
        return true;
    }

    // Overwrites the priority slot; false while paused.
    bool InsertNextAction(Action action, std::uint8_t channel, std::span<const std::uint8_t> bytes = {}) {
        std::lock_guard lock(mutex_);
        if (Pause) return false;
        store(insert_, action, channel, bytes);
        return true;
    }

    // The worker takes the priority action first, else the next ring slot.
    // An emptied slot under the read pointer yields Action{} (the pointer
    // stays advanced).
    Taken TakeNextAction() {
        std::lock_guard lock(mutex_);
        return takeLocked();
    }

    // The slot the next add will write.
    int NextActionPtr() const {
        std::lock_guard lock(mutex_);
        return next(wrPtr_);
    }

    // The ring is empty.
    bool ActionReady() const {
        std::lock_guard lock(mutex_);
        return rdPtr_ == wrPtr_;
    }

    // The last written slot has been taken and the priority slot is empty.
    bool IsNoAction() const {
        std::lock_guard lock(mutex_);
        return ring_[index(wrPtr_)].action == Action{} && insert_.action == Action{};
    }

    // Actions waiting in the ring.
    int PendingActionCount() const {
        std::lock_guard lock(mutex_);
        return ((wrPtr_ - rdPtr_) % kSlots + kSlots) % kSlots;
    }

    // The action the worker is running; Action{} when idle. Any thread may
    // cancel it by writing Action{}.
    Action AktAction() const {
        std::lock_guard lock(mutex_);
        return akt_;
    }
    void SetAktAction(Action action) {
        std::lock_guard lock(mutex_);
        akt_ = action;
    }
    // The worker's idle step: when no action runs, the next one becomes the
    // running action. Returns what was taken (Action{} when nothing waits or
    // an action still runs).
    Taken TakeIfIdle() {
        std::lock_guard lock(mutex_);
        if (akt_ != Action{}) return Taken{};
        Taken t = takeLocked();
        akt_ = t.action;
        return t;
    }

    // The lock shared with the receiver's channel table.
    std::mutex& lock() const { return mutex_; }

private:
    static int next(int ptr) { return ptr >= kSlots ? 1 : ptr + 1; }
    static std::size_t index(int ptr) { return static_cast<std::size_t>(ptr - 1); }

    static void store(Taken& slot, Action action, std::uint8_t channel, std::span<const std::uint8_t> bytes) {
        slot.action = action;
        slot.channel = channel;
        slot.payload = Payload{};
        if constexpr (PayloadSize > 0) {
            const std::size_t n = std::min(bytes.size(), kStoredPayload);
            std::copy_n(bytes.begin(), n, slot.payload.begin());
        } else {
            (void)bytes;
        }
    }

    Taken takeLocked() {
        if (insert_.action != Action{}) {
            Taken t = insert_;
            insert_ = Taken{};
            return t;
        }
        if (rdPtr_ == wrPtr_) return Taken{};
        rdPtr_ = next(rdPtr_);
        Taken t = ring_[index(rdPtr_)];
        ring_[index(rdPtr_)] = Taken{};
        return t;
    }

    mutable std::mutex mutex_;
    std::array<Taken, kSlots> ring_{};
    Taken insert_{};
    Action akt_{};
    int wrPtr_ = 1;
    int rdPtr_ = 1;
};

}  // namespace quorix
