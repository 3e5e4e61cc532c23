#include "foundation/KeyboardEmulation.h"

#include <thread>
#include <vector>

#include "foundation/CodePage.h"
#include "platform/keyboard/VirtualKeys.h"

namespace quorix {

namespace {

// The modifier keys a stroke needs, in pressing order. AltGr is one key of
// its own on X11 (Ctrl+Alt does not reach the third level there), so a
// Ctrl+Alt state presses it instead of the two.
std::vector<std::uint16_t> modifierKeys(std::uint8_t shiftState) {
    std::vector<std::uint16_t> keys;
    if ((shiftState & kShiftStateShift) != 0) keys.push_back(VK_SHIFT);
    if ((shiftState & kShiftStateAltGr) == kShiftStateAltGr) {
        keys.push_back(VK_RMENU);
    } else {
        if ((shiftState & kShiftStateCtrl) != 0) keys.push_back(VK_CONTROL);
        if ((shiftState & kShiftStateAlt) != 0) keys.push_back(VK_MENU);
    }
    return keys;
}

}  // namespace

KeyboardEmulation::KeyboardEmulation(Pause pause) : pause_(std::move(pause)) {
    if (!pause_) pause_ = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
}

void KeyboardEmulation::pause() {
    const std::int32_t delay = KeyDelay;
    if (delay > 0) pause_(std::chrono::milliseconds(delay));
}

bool KeyboardEmulation::sendOne(const KeyInput& input) {
    const bool sent = sink_->send(std::span(&input, 1)) == 1;
    pause();
    return sent;
}

bool KeyboardEmulation::SendVirtualKey(std::uint16_t vk) {
    if (sink_ == nullptr) return false;
    const KeyInput down{vk, 0, false};
    const KeyInput up{vk, 0, true};
    if (UseSendInput) {
        const KeyInput both[] = {down, up};
        const bool sent = sink_->send(both) == 2;
        pause();
        return sent;
    }
    const bool pressed = sendOne(down);
    const bool released = sendOne(up);
    return pressed && released;
}

bool KeyboardEmulation::typeBatched(const KeyStroke& stroke) {
    const auto modifiers = modifierKeys(stroke.shiftState);
    std::vector<KeyInput> records;
    for (const auto vk : modifiers) records.push_back({vk, 0, false});
    records.push_back({stroke.vk, stroke.scanCode, false});
    records.push_back({stroke.vk, stroke.scanCode, true});
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) records.push_back({*it, 0, true});
    const bool sent = sink_->send(records) == records.size();
    pause();
    return sent;
}

bool KeyboardEmulation::typeSingly(const KeyStroke& stroke) {
    const auto modifiers = modifierKeys(stroke.shiftState);
    bool sent = true;
    for (const auto vk : modifiers) sent &= sendOne({vk, 0, false});
    sent &= sendOne({stroke.vk, stroke.scanCode, false});
    sent &= sendOne({stroke.vk, stroke.scanCode, true});
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) sent &= sendOne({*it, 0, true});
    return sent;
}

bool KeyboardEmulation::SendKeybdString(std::string_view text) {
    bool all = true;
    // Malformed UTF-8 decodes to U+FFFD, which no layout types.
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t ch = decodeUtf8(text, pos);
        const auto stroke = sink_ != nullptr ? sink_->keyScan(ch) : std::nullopt;
        if (!stroke) {
            // Nothing is typed for it: a stand-in key would put a wrong
            // character into the target application.
            all = false;
            continue;
        }
        all &= UseSendInput ? typeBatched(*stroke) : typeSingly(*stroke);
    }
    return all;
}

KeyboardEmulation& keyboardEmulation() {
    static KeyboardEmulation instance;
    return instance;
}

}  // namespace quorix
