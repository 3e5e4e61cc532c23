#pragma once

// Request-timer periods as the device dialog shows and edits them:
// hours, minutes and seconds, each at least two digits, joined by the
// program's time separator. Hours are not limited to 24.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorix {

std::string TicksToTimeString(std::uint32_t ticks, char timeSeparator);

// Reads hours, minutes and seconds from the fields between separators (any
// ASCII punctuation but "_" separates), so that periods
// of 100 hours and more read back as they were shown. A field that is not a
// number counts 0; a result beyond the 32-bit tick range gives the largest
// tick value.
std::uint32_t TimeStringToTicks(std::string_view timeText);

}  // namespace quorix
