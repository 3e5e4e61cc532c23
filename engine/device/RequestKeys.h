#pragma once

// The 16 request keys a gauge function can be bound to. A binding stores the
// key index (1 to 16); the keyboard hook activates keys by it.

#include <array>
#include <cstdint>
#include <string_view>

namespace quorix {

struct tTasteDef {
    // Caption as a source text: a leading "~" marks a text that the language
    // engine translates. The table keeps the source text; translation happens
    // where the caption is shown, so switching the language while the program
    // runs translates from the source again.
    std::string_view s;
    // Virtual-key code of the key, despite the name.
    std::uint16_t ScanCode = 0;
    std::uint8_t Id = 0;

    constexpr bool IsSourceText() const { return !s.empty() && s.front() == '~'; }
};

inline constexpr int kFirstRequestKey = 1;
inline constexpr int kLastRequestKey = 16;

// Entry 0 is unused so that the table is indexed by the key index itself.
inline constexpr std::array<tTasteDef, kLastRequestKey + 1> TastenDefTable{{
    {"", 0, 0},
    {"F1", 112, 0},
    {"F2", 113, 0},
    {"F3", 114, 0},
    {"F4", 115, 0},
    {"F5", 116, 0},
    {"F6", 117, 0},
    {"F7", 118, 0},
    {"F8", 119, 0},
    {"F9", 120, 0},
    {"F10", 121, 0},
    {"F11", 122, 0},
    {"F12", 123, 0},
    {"~Page Up", 33, 0},    // VK_PRIOR
    {"~Page Down", 34, 0},  // VK_NEXT
    {"<-", 37, 0},          // VK_LEFT
    {"->", 39, 0},          // VK_RIGHT
}};

constexpr bool IsRequestKeyIndex(long long index) {
    return index >= kFirstRequestKey && index <= kLastRequestKey;
}

// A key index comes from a station file, read without a range check; an
// index outside 1..16 gives nullptr instead of a stray table entry.
constexpr const tTasteDef* TastenDef(long long index) {
    if (!IsRequestKeyIndex(index)) return nullptr;
    return &TastenDefTable[static_cast<std::size_t>(index)];
}

// Key index of a virtual key, 0 when the key is no request key.
constexpr int RequestKeyIndexOfVirtualKey(std::uint16_t virtualKey) {
    for (int i = kFirstRequestKey; i <= kLastRequestKey; ++i)
        if (TastenDefTable[static_cast<std::size_t>(i)].ScanCode == virtualKey) return i;
    return 0;
}

}  // namespace quorix
