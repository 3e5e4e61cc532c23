#pragma once

// Normalising a measured-value text for an output (keyboard, spreadsheet,
// the engine's own "." form) and reading the number it shows.
//
// Value texts are ASCII as far as a number goes; anything else (an angle
// with its degree sign, "no data", an error text) passes through, so these
// work on UTF-8 and single-byte texts alike.

#include <string>
#include <string_view>

namespace quorix {

// Blanks and control characters (every byte up to 0x20) trimmed at both ends.
std::string_view TrimMwStr(std::string_view text);

// A numeric value text ("+", "-", ",", ".", digits only, after trimming)
// laid out for an output whose decimal separator is `decSep`: the other one
// of "." and "," becomes `decSep` (any other `decSep` converts nothing), a
// "+" goes, a "-" moves to the front (gauges may send "12.5-"), and leading
// zeros go while more than one digit stands before the separator
// ("+0012.345" gives "12.345"; without a separator "0012" stays).
// Any other text comes back trimmed and otherwise unchanged.
std::string MakeMwStr(std::string_view str, char decSep);

// Every "," becomes "."; nothing else changes.
std::string ChangeKommaToPunkt(std::string_view text);

// The number a value text shows, "." and "," both taken as the decimal
// separator and everything but signs, digits and separators ignored (so a
// unit does not matter). `ok` is false, and the result 0, when no number
// remains or what remains is not one number ("1.2.3", "-", "--5"): an
// unreadable text never turns into a measured 0.
double ValueTextToNumber(std::string_view text, bool& ok);

}  // namespace quorix
