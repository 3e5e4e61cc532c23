#pragma once

#include <cstdint>
#include <span>

namespace quorix {

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, start 0xFFFFFFFF,
// final complement), the check the probe stores with its text blocks.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace quorix
