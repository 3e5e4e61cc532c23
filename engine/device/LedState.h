#pragma once

// The state lamp of a device row: its states, their colours and whether the
// lamp flashes.

#include <array>
#include <cstdint>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

enum tLedState : std::uint8_t {
    lsGREY = 0,
    lsYELLOW = 1,
    lsLIME = 2,
    lsRED = 3,
    lsWHITE = 4,
    lsAQUA = 5,
    lsYELLOW_Flash = 6,
};

static_assert(sizeof(tLedState) == 1);

template <>
struct EnumOrdinals<tLedState> {
    static constexpr int kLast = lsYELLOW_Flash;
};

// Colours as stored values in blue-green-red order (0x00BBGGRR), the form in
// which settings and messages have always carried them. Use LedColorToRgb
// only where the lamp is drawn.
inline constexpr std::array<std::uint32_t, lsYELLOW_Flash + 1> LedStateColor{
    0x808080,  // grey
    0x00FFFF,  // yellow
    0x00FF00,  // lime
    0x0000FF,  // red
    0xFFFFFF,  // white
    0xFFFF00,  // aqua
    0x00FFFF,  // yellow, flashing
};

inline constexpr std::array<bool, lsYELLOW_Flash + 1> LedStateFlash{false, false, false, false,
                                                                    false, false, true};

// A stored 0x00BBGGRR colour as 0x00RRGGBB, the order drawing libraries take.
constexpr std::uint32_t LedColorToRgb(std::uint32_t bgr) {
    const std::uint32_t r = bgr & 0xFFu;
    const std::uint32_t g = (bgr >> 8) & 0xFFu;
    const std::uint32_t b = (bgr >> 16) & 0xFFu;
    return (r << 16) | (g << 8) | b;
}

}  // namespace quorix
