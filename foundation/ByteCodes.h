#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorix {

// Packing and unpacking of device protocol bytes.

// Two upper-case hexadecimal digits, high nibble first.
std::string ByteToHexChars(std::uint8_t value);
// "0".."9" and "A".."F"; every other character, lower case included, is 0
// (the devices send upper case, and stored protocols rely on this).
std::uint8_t HexCharToByte(char c);
// The first two characters as a byte; 0 for a shorter text.
std::uint8_t HexCharsToByte(std::string_view text);
// Packed BCD to 0..99, each nibble above 9 taken as 9.
std::uint8_t BcdToByte(std::uint8_t value);
// 0..255 to packed BCD; a tens digit above 9 is taken as 9 (123 -> 0x93).
std::uint8_t ByteToBcd(std::uint8_t value);
// Big-endian two's complement: b0 is the most significant byte.
std::int32_t BytesToLongInt(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
// Bits 0..7 only; other bit numbers are never set and change nothing.
bool IsBitSet(std::int32_t value, int bit);
void SetBitValue(std::uint8_t& b, int bit, bool value);

}  // namespace quorix
