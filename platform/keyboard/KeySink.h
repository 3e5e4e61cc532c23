#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace quorix {

// What a character needs on the active keyboard layout: the key and the
// modifiers (the answer of the classic key-scan query).
struct KeyStroke {
    std::uint16_t vk = 0;  // virtual key of the key; 0 when no virtual key names it (e.g. an umlaut key)
    std::uint8_t shiftState = 0;  // kShiftState* bits; Ctrl+Alt means AltGr
    std::uint32_t scanCode = 0;   // the platform's code of the key (an X keycode); 0 = find it from vk

    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// One key event to inject.
struct KeyInput {
    std::uint16_t vk = 0;
    std::uint32_t scanCode = 0;  // when not 0, this exact key is pressed; else the key of vk
    bool up = false;

    friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// Told of each key press a sink is about to inject (the platform's code of
// the key, an X keycode) before it is sent, on the typing thread: the
// keyboard hook learns which presses are the program's own and so does not
// take them for the operator's request keys.
using KeyPressObserver = std::function<void(std::uint32_t code)>;

// Where emulated key presses go: XTest on a display, or a recorder in tests.
// Used from the main thread only.
class KeySink {
  public:
    virtual ~KeySink() = default;

    // The key and modifiers that type `ch` on the active layout; nothing when
    // the layout has no key for it.
    virtual std::optional<KeyStroke> keyScan(char32_t ch) = 0;

    // Injects the events in order, as one batch that no other input
    // interleaves where the platform allows it. Returns how many were
    // injected; fewer than given means the rest was lost.
    virtual std::size_t send(std::span<const KeyInput> events) = 0;
};

}  // namespace quorix
