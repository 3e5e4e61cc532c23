/*
 * Converts single protocol bytes to and from hexadecimal digits and packed BCD, assembles
 * big-endian 32-bit integers, and reads or sets single bits of a byte.
 */
#include "foundation/ByteCodes.h"

namespace quorix {

std::string ByteToHexChars(std::uint8_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    // Example: 0x3C gives '3' from the high nibble and 'C' from the low nibble.
    return {digits[value >> 4], digits[value & 0x0F]};
}

std::uint8_t HexCharToByte(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return 0;
}

std::uint8_t HexCharsToByte(std::string_view text) {
    if (text.size() < 2) return 0;
    return static_cast<std::uint8_t>(HexCharToByte(text[0]) * 16 + HexCharToByte(text[1]));
}

std::uint8_t BcdToByte(std::uint8_t value) {
    // Each nibble is clamped on its own. Example: 0x4B gives high 4 and low min(11, 9) = 9, so 49.
    const int high = std::min(value >> 4, 9), low = std::min(value & 0x0F, 9);
    return static_cast<std::uint8_t>(high * 10 + low);
}

std::uint8_t ByteToBcd(std::uint8_t value) {
    const int tens = std::min(value / 10, 9);
    // Example: 123 gives tens min(12, 9) = 9 and units 3, so 0x93.
    return static_cast<std::uint8_t>(tens << 4 | value % 10);
}

std::int32_t BytesToLongInt(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    const std::uint32_t u = std::uint32_t{b0} << 24 | std::uint32_t{b1} << 16 | std::uint32_t{b2} << 8 | b3;
    // The bytes are assembled unsigned so the shifts cannot overflow; the cast then reads the
    // result as two's complement, so FF FF FF FE gives -2.
    return static_cast<std::int32_t>(u);
}

bool IsBitSet(std::int32_t value, int bit) {
    // Bit numbers outside 0..7 return false before any shift is done.
    return bit >= 0 && bit <= 7 && (value & (1 << bit)) != 0;
}

void SetBitValue(std::uint8_t& b, int bit, bool value) {
    if (bit < 0 || bit > 7) return;
    if (value)
        b = static_cast<std::uint8_t>(b | (1u << bit));
    else
        b = static_cast<std::uint8_t>(b & ~(1u << bit));
}

}  // namespace quorix
