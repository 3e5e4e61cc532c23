#pragma once

#include <cstdint>
#include <string>

namespace quorix {

// One posted window message. WParam and LParam are 32-bit as on the original
// platform. Workers hand their results over in `payload` (a value or error
// text) instead of in fields the main thread reads later, and stamp the
// device-set generation so a message from a cleared set never reaches a
// renumbered device.
struct WindowMessage {
    std::uint32_t msg = 0;
    std::int32_t wParam = 0;
    std::int32_t lParam = 0;
    std::string payload;
    std::uint64_t generation = 0;
};

// Posts messages to the main window. Thread-safe; never blocks on the main
// thread. Implementations: the Qt main window, the headless main loop, and a
// recording poster for tests.
class MessagePoster {
public:
    virtual ~MessagePoster() = default;
    virtual void post(WindowMessage message) = 0;

    void post(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam, std::string payload = {},
              std::uint64_t generation = 0) {
        post(WindowMessage{msg, wParam, lParam, std::move(payload), generation});
    }
};

}  // namespace quorix
