#pragma once

// A value that more than one thread reads and writes and that is too big for
// an atomic (a text, a small struct): every access takes its own lock, a
// reader gets a copy, so no reader can see a half-written value and nothing
// is held while the copy is used.

#include <concepts>
#include <mutex>
#include <type_traits>
#include <utility>

namespace quorix {

template <typename T>
class tLockedValue {
  public:
    tLockedValue() = default;
    explicit tLockedValue(T value) : value_(std::move(value)) {}
    tLockedValue(const tLockedValue&) = delete;
    tLockedValue& operator=(const tLockedValue&) = delete;

    tLockedValue& operator=(T value) {
        Set(std::move(value));
        return *this;
    }

    T Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void Set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    // Changes parts of the value in one step; `change` must not call out.
    template <typename F>
    void Update(F&& change) {
        std::lock_guard lock(mutex_);
        std::forward<F>(change)(value_);
    }

    template <typename U>
    requires(!std::is_same_v<U, tLockedValue>) && requires(const T& t, const U& u) {
        { t == u } -> std::convertible_to<bool>;
    }
    friend bool operator==(const tLockedValue& a, const U& b) {
        std::lock_guard lock(a.mutex_);
        return a.value_ == b;
    }

  private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace quorix
