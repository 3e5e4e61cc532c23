#pragma once

// A device's answer queue: filled by its worker, by the radio callback
// thread and by the main thread, drained by the main thread. Every operation
// holds the queue's lock for its whole duration; WithLock lets a caller do a
// compound step (several parts of one answer, clearing and refilling) as one.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace quorix {

// Part flag of a queued answer.
inline constexpr int kAntwortLastPart = 0;   // completes an answer (or is the whole answer)
inline constexpr int kAntwortMoreParts = 1;  // more parts of the same answer follow

struct tAntwort {
    std::string Text;  // single-byte text as the gauge sent it, or "no data", "ON ", "OFF"
    int Param = kAntwortLastPart;
    // The first part of an answer the gauge sent without a pending request:
    // the main thread makes it the only value a step back takes back.
    bool Unrequested = false;

    // Two entries are the same answer when text and part flag match; the
    // mark is bookkeeping of the value's delivery, not part of the answer.
    friend bool operator==(const tAntwort& a, const tAntwort& b) {
        return a.Text == b.Text && a.Param == b.Param;
    }
};

class tAnswerQueue {
  public:
    void Add(std::string text, bool isEndChars);
    // Queues the parts of one answer together: every part but the last with
    // kAntwortMoreParts, the last with kAntwortLastPart.
    void AddParts(std::span<const std::string> parts);
    // The oldest entry; it stays queued.
    std::optional<tAntwort> Oldest() const;
    // Removes the oldest entry; false when the queue was empty.
    bool RemoveOldest();
    void Clear();
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }

    template <typename F>
    decltype(auto) WithLock(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(entries_);
    }

  private:
    mutable std::mutex mutex_;
    std::deque<tAntwort> entries_;
};

}  // namespace quorix
