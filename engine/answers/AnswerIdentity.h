#pragma once

// Reading the identity, version and type answers of the wired gauges. Every
// number that is missing, is no number or does not fit gives 0, so that a
// garbled answer never stops the identity cycle.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// The text as an unsigned 32-bit number after blanks at both ends are
// trimmed; 0 when it is not all digits or does not fit.
std::uint32_t NumberOr0(std::string_view text);

// The digits of the text, in order, as a number; 0 without digits or when
// they do not fit.
std::uint32_t DigitsNumberOr0(std::string_view text);

// Part and serial number of an answer "... T <part> ... S <serial>": the
// part number is the text after "T " up to the next blank, the serial
// number the next 8 characters after "S " (after the part number).
struct tIdentity {
    std::uint32_t TeileNr = 0;
    std::uint32_t SerienNr = 0;

    friend bool operator==(const tIdentity&, const tIdentity&) = default;
};
// Nothing when the answer lacks "T " or "S ".
std::optional<tIdentity> ParseTsIdentity(std::string_view answer);

// Description id 10: the part number after "ART " or, without it, after
// "T "; nothing when the answer has neither.
std::optional<std::uint32_t> ParseArtPartNumber(std::string_view answer);
// Description id 10: the serial number from the digits after "SN" or, without
// it, after "S "; nothing when the answer has neither.
std::optional<std::uint32_t> ParseSnSerialNumber(std::string_view answer);

// Description id 17: up to four leading parts ending with "_" are dropped
// and the rest is the part number.
std::uint32_t ParseUnderscorePartNumber(std::string_view answer);

// A version answer: the text after its first blank, with "_" as ".", and
// the number its digits make. Nothing when it has no digits (or too many):
// the version then stays unread.
struct tVersion {
    std::string Text;
    std::int32_t Number = 0;

    friend bool operator==(const tVersion&, const tVersion&) = default;
};
std::optional<tVersion> ParseVersion(std::string_view answer);

// The device type a type answer names; empty when it names none.
std::string DeviceTypeOfAnswer(std::string_view answer);

}  // namespace quorix
