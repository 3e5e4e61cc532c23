/*
 * Decodes the ANT payload. The channel byte is stripped, and the status byte gives sign, decimals
 * and unit. The magnitude, taken from BCD or from little-endian bytes, is turned into fixed-point
 * text without floating point. A float reading and a hex dump serve the diagnostic log.
 */
#include "engine/radio/AntPayload.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "foundation/ByteCodes.h"

namespace quorix {

tAntPayload AntPayloadOf(std::span<const std::uint8_t> rxBuffer) {
    tAntPayload p{};
    if (rxBuffer.size() > 1) {
        // A buffer of 5 bytes fills P0 to P3 and leaves P4 to P7 at 0; bytes past P7 are ignored.
        const std::size_t n = std::min<std::size_t>(p.size(), rxBuffer.size() - 1);
        std::copy_n(rxBuffer.begin() + 1, n, p.begin());
    }
    return p;
}

std::uint32_t AntLe32(const tAntPayload& p, std::size_t offset) {
    std::uint32_t v = 0;
    // Bytes past P7 add nothing, so offset 6 reads P6 and P7 only.
    for (std::size_t i = 0; i < 4 && offset + i < p.size(); ++i)
        v |= static_cast<std::uint32_t>(p[offset + i]) << (8 * i);
    return v;
}

std::array<std::uint8_t, 4> AntLe32Bytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

tAntStatus AntStatusOf(std::uint8_t p3) {
    tAntStatus s;
    s.Negative = (p3 & 0x80) != 0;
    // For P3 = 0xA8: bit 7 is set, so the value is negative; bits 4 to 6 give 2 decimals; bits 2
    // and 3 give 2, which means inch.
    s.Decimals = (p3 >> 4) & 0x07;
    s.Unit = ((p3 >> 2) & 0x03) == 2 ? vuInch : vuMm;
    return s;
}

std::string AntFixedText(std::uint64_t magnitude, int decimals, bool negative) {
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        const auto d = static_cast<std::size_t>(decimals);
        // Short digits are padded to one more than the decimals: magnitude 5 with 3 decimals
        // becomes "0005", then "0.005"; 4567 with 2 decimals gives "45.67".
        if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
        digits.insert(digits.size() - d, 1, '.');
    }
    return negative ? "-" + digits : digits;
}

namespace {

tAntDecodedValue Decoded(std::uint64_t magnitude, const tAntPayload& p) {
    const tAntStatus s = AntStatusOf(p[3]);
    return {AntFixedText(magnitude, s.Decimals, s.Negative), s.Decimals, s.Unit};
}

}  // namespace

tAntDecodedValue ANTDecodeBcd(const tAntPayload& p) {
    // Each byte weighs a hundred times the one below: P4 = 0x67 and P5 = 0x45, with the rest 0,
    // give 4567.
    const std::uint64_t magnitude = BcdToByte(p[4]) + 100ull * BcdToByte(p[5]) + 10000ull * BcdToByte(p[6]) +
                                    1000000ull * BcdToByte(p[7]);
    return Decoded(magnitude, p);
}

tAntDecodedValue ANTDecodeInt(const tAntPayload& p) {
    return Decoded(AntLe32(p, 4), p);
}

std::string ANTDecodeFloat(const tAntPayload& p) {
    const float f = std::bit_cast<float>(AntLe32(p, 4));
    if (!std::isfinite(f)) return {};
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(f));
    // A failed or truncated print gives an empty text, just as a value that is not finite does.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string AntHexBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        out += ByteToHexChars(b);
        out += ' ';
    }
    return out;
}

}  // namespace quorix
