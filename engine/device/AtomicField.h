#pragma once

// A scalar setting that the main thread writes (station file, settings
// dialog) while a device's worker reads it. Every access is one atomic load
// or store; unlike std::atomic it can be copied and assigned, so a record
// holding it (a function binding in an array) stays a plain value that is
// initialised, assigned and compared whole.

#include <atomic>
#include <type_traits>

namespace quorix {

template <typename T>
class tAtomicField {
    static_assert(std::is_trivially_copyable_v<T> && std::atomic<T>::is_always_lock_free);

  public:
    constexpr tAtomicField() noexcept = default;
    // Not explicit: the field is set like the plain value it replaces.
    constexpr tAtomicField(T value) noexcept : value_(value) {}
    tAtomicField(const tAtomicField& other) noexcept : value_(other.Load()) {}
    tAtomicField& operator=(const tAtomicField& other) noexcept {
        Store(other.Load());
        return *this;
    }
    tAtomicField& operator=(T value) noexcept {
        Store(value);
        return *this;
    }

    operator T() const noexcept { return Load(); }
    T Load() const noexcept { return value_.load(); }
    void Store(T value) noexcept { value_.store(value); }

  private:
    std::atomic<T> value_{};
};

}  // namespace quorix
