/*
 * Converts request-timer periods between millisecond ticks and hour, minute and second text.
 * TicksToTimeString divides the ticks into three fields and pads each to two digits.
 * TimeStringToTicks cuts the text at punctuation into at most three fields, sums them in 64 bits
 * and then clamps the result to 32 bits.
 */
#include "engine/settings/TimeText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace quorix {

namespace {

std::string twoDigits(std::uint32_t n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '_';
}

// Time separators of any locale are punctuation; letters stay in their field
// (and make it no number).
bool isSeparator(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && !isBlank(c) &&
           ((u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
            (u >= 0x7B && u <= 0x7E));
}

// A field's value: digits with blanks around (a masked edit pads with
// blanks or underscores); anything else counts 0.
std::uint64_t fieldValue(std::string_view f) {
    while (!f.empty() && isBlank(f.front())) f.remove_prefix(1);
    while (!f.empty() && isBlank(f.back())) f.remove_suffix(1);
    // Ten digits at most keep each field under 10^10, so the sums below cannot overflow 64 bits.
    if (f.empty() || f.size() > 10) return 0;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    if (ec != std::errc() || p != f.data() + f.size()) return 0;
    return v;
}

}  // namespace

std::string TicksToTimeString(std::uint32_t ticks, char timeSeparator) {
    const std::uint32_t hours = ticks / 3600000;
    // Example: 3723000 ticks give 1 hour, 3723 % 3600 / 60 = 2 minutes and 3723 % 60 = 3 seconds,
    // so "01:02:03".
    const std::uint32_t minutes = (ticks / 1000 % 3600) / 60;
    const std::uint32_t seconds = ticks / 1000 % 60;
    return twoDigits(hours) + timeSeparator + twoDigits(minutes) + timeSeparator + twoDigits(seconds);
}

std::uint32_t TimeStringToTicks(std::string_view timeText) {
    std::array<std::uint64_t, 3> fields{};
    std::size_t index = 0;
    std::size_t start = 0;
    // The extra pass at i == size closes the last field. Text past the third field is ignored, and
    // "5" alone reads as 5 hours.
    for (std::size_t i = 0; i <= timeText.size() && index < fields.size(); ++i) {
        const bool end = i == timeText.size();
        const char c = end ? '\0' : timeText[i];
        if (end || isSeparator(c)) {
            fields[index++] = fieldValue(timeText.substr(start, i - start));
            start = i + 1;
        }
    }
    // "2000:00:00" gives 7200000000, which is beyond the 32-bit range, so it is clamped to the
    // largest tick value.
    const std::uint64_t ticks = fields[0] * 3600000 + fields[1] * 60000 + fields[2] * 1000;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(ticks, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace quorix
