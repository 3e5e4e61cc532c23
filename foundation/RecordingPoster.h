/*
 * A MessagePoster for tests that keeps every posted WindowMessage in a list guarded by a mutex and
 * signals a condition variable after each post. A test thread can then block in waitFor until a
 * worker's message arrives. The wait re-examines every message kept so far, so a message posted
 * before the wait began still ends it. The readers hand out copies.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/MessagePoster.h"

namespace quorix {

// Keeps every posted message so tests can check what a worker reported.
class RecordingPoster final : public MessagePoster {
public:
    using MessagePoster::post;

    void post(WindowMessage message) override {
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(message));
        }
        // The notify comes after the lock is released, so a woken waiter does not block at once on
        // the mutex still held here.
        changed_.notify_all();
    }

    std::vector<WindowMessage> messages() const {
        std::lock_guard lock(mutex_);
        // The copy is returned by value, so the caller can go through it while workers keep
        // posting.
        return messages_;
    }

    std::vector<WindowMessage> messagesOf(std::uint32_t msg) const {
        std::lock_guard lock(mutex_);
        std::vector<WindowMessage> out;
        for (const auto& m : messages_)
            if (m.msg == msg) out.push_back(m);
        return out;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

    // Waits (in real time, bounded) until a posted message satisfies `match`.
    bool waitFor(const std::function<bool(const WindowMessage&)>& match, std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        // The predicate runs before the first wait and again on each wake; this gives false when
        // `bound` passes without a match.
        return changed_.wait_for(lock, bound, [&] {
            for (const auto& m : messages_)
                if (match(m)) return true;
            return false;
        });
    }

    bool waitForMsg(std::uint32_t msg, std::chrono::milliseconds bound) {
        return waitFor([msg](const WindowMessage& m) { return m.msg == msg; }, bound);
    }

private:
    // The member is mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<WindowMessage> messages_;
};

}  // namespace quorix
