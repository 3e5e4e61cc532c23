#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

#include "platform/serial/SerialLineSettings.h"

namespace quorix {

// The termios speed constant of a baud rate, when glibc has one.
std::optional<speed_t> standardSpeed(std::uint32_t baud);

// Turns a termios record into a raw binary line with the given settings.
// Fields the settings do not speak about keep their values. When the speed
// has no termios constant, the speed fields are left alone and
// needsCustomSpeed is set: the caller sets it through termios2. Returns false
// (and leaves t unchanged) when the settings cannot be expressed.
bool applyLineSettings(const SerialLineSettings& settings, termios& t, bool& needsCustomSpeed);

}  // namespace quorix
