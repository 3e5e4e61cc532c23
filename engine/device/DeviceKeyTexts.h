#pragma once

// The text forms of a device's station-file section that are more than a
// plain number: the key suffix of a spreadsheet cycle, the request-key
// index (older files hold the key's caption), the keyboard end-key groups,
// and the cleaning of texts that come from devices before they are stored.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorix {

// Key suffix of spreadsheet cycle i (0 to 98): empty for cycle 0, otherwise
// i + 1 with leading zeros to three digits ("002" to "099").
std::string CycleKeySuffix(int cycle);

enum class tKeyTextResult {
    Ok,
    ConversionError,  // the text looks like a number but is none
};

// Request-key index of a stored text: a numeric text gives its number;
// otherwise "F1" to "F12" (case-sensitive) give 1 to 12, and anything else 1.
// The number is given as stored; the caller checks its range.
tKeyTextResult KeyIndexFromText(std::string_view text, int& index);

// Codes of one end-key group: 500 + virtual key, 1 to 255 a character, 0
// nothing.
using tEndKeyGroup = std::array<std::int16_t, 3>;

// Nine characters: each code right-aligned in three characters.
std::string EndKeyText(const tEndKeyGroup& group);

enum class tEndKeyTextResult {
    Ok,
    NotNineChars,     // the group's default applies
    ConversionError,  // a field of a nine-character text is no number
};

// Cuts a nine-character text into its three codes. On anything but Ok the
// group is left as it was.
tEndKeyTextResult EndKeysFromText(std::string_view text, tEndKeyGroup& group);

// A text that came from a device (an FTDI serial number or description, a
// type text) without line breaks, brackets and other control characters, so
// that it cannot start a line, a key or a section of an INI file.
std::string CleanDeviceText(std::string_view text);

// A value for an INI line: control characters (line breaks above all)
// dropped; everything else kept.
std::string CleanIniValue(std::string_view text);

}  // namespace quorix
