/*
 * Implements the answer queue's operations, each holding the queue's mutex for its whole body, so
 * the worker, the radio callback thread and the main thread only ever see whole entries. AddParts
 * queues all parts of one answer under a single lock, so no other answer's part can fall between
 * them.
 */
#include "engine/device/AnswerQueue.h"

namespace quorix {

void tAnswerQueue::Add(std::string text, bool isEndChars) {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::move(text), isEndChars ? kAntwortLastPart : kAntwortMoreParts});
}

void tAnswerQueue::AddParts(std::span<const std::string> parts) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < parts.size(); ++i)
        entries_.push_back({parts[i], i + 1 == parts.size() ? kAntwortLastPart : kAntwortMoreParts});
}

std::optional<tAntwort> tAnswerQueue::Oldest() const {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return std::nullopt;
    // The entry is returned by value, so it stays valid after the lock is released, even if
    // another thread removes it.
    return entries_.front();
}

bool tAnswerQueue::RemoveOldest() {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return false;
    entries_.pop_front();
    return true;
}

void tAnswerQueue::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t tAnswerQueue::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace quorix
