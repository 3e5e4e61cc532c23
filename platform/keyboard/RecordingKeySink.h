#pragma once

#include <limits>
#include <map>
#include <vector>

#include "platform/keyboard/KeySink.h"
#include "platform/keyboard/VirtualKeyMap.h"
#include "platform/keyboard/VirtualKeys.h"

namespace quorix {

// Keeps every injected batch so tests can check what would have been typed.
// Its layout is a US keyboard; a test may add or remove characters (to play
// another layout) and may make injection fail after a number of events.
class RecordingKeySink final : public KeySink {
  public:
    std::optional<KeyStroke> keyScan(char32_t ch) override {
        if (const auto it = layout_.find(ch); it != layout_.end()) return it->second;
        return usLayout(ch);
    }

    std::size_t send(std::span<const KeyInput> events) override {
        batches_.emplace_back();
        std::size_t sent = 0;
        for (const auto& e : events) {
            if (accepted_ == 0) break;
            --accepted_;
            batches_.back().push_back(e);
            ++sent;
        }
        return sent;
    }

    // `ch` is typed with `stroke`, or cannot be typed when empty.
    void setKey(char32_t ch, std::optional<KeyStroke> stroke) { layout_[ch] = stroke; }
    // Only the next `count` events are injected; the rest are lost.
    void acceptOnly(std::size_t count) { accepted_ = count; }

    const std::vector<std::vector<KeyInput>>& batches() const { return batches_; }
    std::vector<KeyInput> events() const {
        std::vector<KeyInput> all;
        for (const auto& b : batches_) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    void clear() { batches_.clear(); }

  private:
    static std::optional<KeyStroke> usLayout(char32_t ch) {
        static constexpr char kShifted[] = ")!@#$%^&*(";
        if (ch >= 'a' && ch <= 'z') return KeyStroke{static_cast<std::uint16_t>(ch - 'a' + 'A'), 0};
        if (ch >= 'A' && ch <= 'Z') return KeyStroke{static_cast<std::uint16_t>(ch), kShiftStateShift};
        if (ch >= '0' && ch <= '9') return KeyStroke{static_cast<std::uint16_t>(ch), 0};
        for (int d = 0; d < 10; ++d)
            if (ch == static_cast<char32_t>(kShifted[d]))
                return KeyStroke{static_cast<std::uint16_t>('0' + d), 1};
        static constexpr std::pair<char32_t, KeyStroke> kOther[] = {
            {U' ', {VK_SPACE, 0}},      {U'\r', {VK_RETURN, 0}},   {U'\t', {VK_TAB, 0}},
            {U'.', {VK_OEM_PERIOD, 0}}, {U',', {VK_OEM_COMMA, 0}}, {U'-', {VK_OEM_MINUS, 0}},
            {U'+', {VK_OEM_PLUS, 1}},   {U'=', {VK_OEM_PLUS, 0}},  {U':', {VK_OEM_1, 1}},
            {U';', {VK_OEM_1, 0}},      {U'/', {VK_OEM_2, 0}},     {U'_', {VK_OEM_MINUS, 1}},
        };
        for (const auto& [c, stroke] : kOther)
            if (c == ch) return stroke;
        return std::nullopt;
    }

    std::map<char32_t, std::optional<KeyStroke>> layout_;
    std::vector<std::vector<KeyInput>> batches_;
    std::size_t accepted_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace quorix
