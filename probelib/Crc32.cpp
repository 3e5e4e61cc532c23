/*
 * Computes the CRC-32 declared in the header with a 256-entry table built at compile time, so
 * hashing costs one table lookup per input byte.
 */
#include "probelib/Crc32.h"

#include <array>

namespace quorix {

namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    // Each byte selects a table entry by xoring with the low byte of the running value, which then
    // shifts down one byte; empty input gives 0 after the final complement.
    for (std::uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace quorix
