#pragma once

// Waits in real time, bounded, until `done` holds: for tests of threads,
// links and processes whose progress posts no event to wait on. False when
// the bound passed first.

#include <chrono>
#include <thread>

namespace quorix::test {

template <typename F>
bool WaitUntil(F&& done, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace quorix::test
