#pragma once

// The eight payload bytes an ANT gauge sends (P0 to P7) and what they mean
// to the device engine: the answer kind in P2, the value frame's flags in P1
// and status in P3, and the magnitude in P4 to P7. Pure functions, callable
// on any thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

using tAntPayload = std::array<std::uint8_t, 8>;

// P2: what the gauge answers.
inline constexpr std::uint8_t kAntGoesOff = 0x01;    // the gauge switches itself off
inline constexpr std::uint8_t kAntAckStart = 0x4A;   // "J": start, stop or pause done
inline constexpr std::uint8_t kAntAckMaxMin = 0x42;  // "B": max, min, dif or nor done
inline constexpr std::uint8_t kAntError = 0x45;      // "E": P3 is the error character
inline constexpr std::uint8_t kAntVersion = 0x56;    // "V": P3 firmware, P4 option bits
inline constexpr std::uint8_t kAntValueBcd = 0xDB;   // value, packed BCD
inline constexpr std::uint8_t kAntValueInt = 0xDD;   // value, unsigned 32-bit integer

// P0 to P7 of a channel's receive buffer as the stick hands it over
// ([channel, P0 .. P7, ...]); bytes the buffer does not hold count as 0.
tAntPayload AntPayloadOf(std::span<const std::uint8_t> rxBuffer);

// Bytes [offset, offset + 4) as an unsigned 32-bit number, least significant
// byte first.
std::uint32_t AntLe32(const tAntPayload& p, std::size_t offset);
// The 32-bit number least significant byte first, as 4 payload bytes.
std::array<std::uint8_t, 4> AntLe32Bytes(std::uint32_t value);

// P1 of a value frame: bit 0 flips with every new value, bit 4 says the
// gauge has lost its identity.
inline bool AntValueToggle(const tAntPayload& p) {
    return (p[1] & 0x01) != 0;
}
inline bool AntWrongId(const tAntPayload& p) {
    return (p[1] & 0x10) != 0;
}

// P3 of a value frame: bit 7 negative, bits 4 to 6 decimals, bits 2 and 3
// the unit (2 = inch, anything else mm).
struct tAntStatus {
    bool Negative = false;
    int Decimals = 0;
    tValUnit Unit = vuMm;
    friend bool operator==(const tAntStatus&, const tAntStatus&) = default;
};
tAntStatus AntStatusOf(std::uint8_t p3);

// A decoded value: the plain text ("-45.67") and the decimals and unit the
// gauge reported with it.
struct tAntDecodedValue {
    std::string Text;
    int Decimals = 0;
    tValUnit Unit = vuMm;
    friend bool operator==(const tAntDecodedValue&, const tAntDecodedValue&) = default;
};

// P4 to P7 as four packed BCD bytes, P4 the lowest two digits (a nibble
// above 9 counts as 9).
tAntDecodedValue ANTDecodeBcd(const tAntPayload& p);
// P4 to P7 as an unsigned integer, least significant byte first.
tAntDecodedValue ANTDecodeInt(const tAntPayload& p);
// P4 to P7 as an IEEE 754 single, least significant byte first, with 4
// decimals. A value that is not finite gives an empty text (no number).
std::string ANTDecodeFloat(const tAntPayload& p);

// `magnitude` / 10^decimals with that many decimals, "-" in front when
// negative; exact (no floating point on the way).
std::string AntFixedText(std::uint64_t magnitude, int decimals, bool negative);

// Each byte as two upper-case hex digits followed by a blank ("0A 1B ").
std::string AntHexBytes(std::span<const std::uint8_t> bytes);

}  // namespace quorix
