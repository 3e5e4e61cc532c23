#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/keyboard/KeySink.h"

namespace quorix {

// Types text and presses keys in whatever application has the focus, as the
// operator would: the primitives of the keyboard output of measured values.
// Two ways of producing the events exist: all events of a character in one
// batch (the default), or one event at a time with the pause after each.
// Called in the main thread only; the pauses block it.
class KeyboardEmulation {
  public:
    using Pause = std::function<void(std::chrono::milliseconds)>;

    // `pause` waits between events (real sleep by default; tests record).
    explicit KeyboardEmulation(Pause pause = {});

    // Where events go; nullptr (the start) types nothing and reports failure.
    // The sink must outlive its use here.
    void setSink(KeySink* sink) { sink_ = sink; }

    // Set from the program settings, read at every call.
    std::atomic<bool> UseSendInput{true};   // one batch per character; else single events
    std::atomic<std::int32_t> KeyDelay{0};  // ms after each emulated event; none when <= 0

    // Presses and releases one virtual key, without modifiers. True when
    // both events were delivered.
    bool SendVirtualKey(std::uint16_t vk);

    // Types each character of `text` (UTF-8) in order. True when every
    // character was typed; a character the layout cannot produce, or whose
    // events were not all delivered, makes it false and typing goes on with
    // the next one. True for an empty text.
    bool SendKeybdString(std::string_view text);

  private:
    bool typeBatched(const KeyStroke& stroke);
    bool typeSingly(const KeyStroke& stroke);
    bool sendOne(const KeyInput& input);
    void pause();

    KeySink* sink_ = nullptr;
    Pause pause_;
};

// The process-wide instance the value outputs type through; the program
// gives it the display's key sink at start.
KeyboardEmulation& keyboardEmulation();

inline bool SendVirtualKey(std::uint16_t vk) {
    return keyboardEmulation().SendVirtualKey(vk);
}
inline bool SendKeybdString(std::string_view text) {
    return keyboardEmulation().SendKeybdString(text);
}

}  // namespace quorix
