#pragma once

#include <cstdint>

#include "probelib/Zelbrin.h"

namespace quorix {

// Where things live in the probe's flash.
inline constexpr std::uint32_t kFirmwareAddress = 0x00000;
inline constexpr std::uint32_t kCorrectionBlockAddress = 0x3C000;
inline constexpr std::uint32_t kCorrectionTextAddress = 0x3C00C;
inline constexpr std::uint32_t kConfigBlockAddress = 0x3E000;
inline constexpr std::uint32_t kConfigHeaderAddress = 0x3E01C;
inline constexpr std::uint32_t kConfigTextAddress = 0x3E028;
inline constexpr std::uint32_t kFlashSize = 0x40000;

inline constexpr std::size_t kMaxBlockBytes = 8192;
inline constexpr std::size_t kConfigHeaderBytes = 40;
inline constexpr std::size_t kCorrectionHeaderBytes = 12;
// The largest texts a block can hold, terminating zero included.
inline constexpr std::size_t kMaxConfigText = kMaxBlockBytes - kConfigHeaderBytes;
inline constexpr std::size_t kMaxCorrectionText = kMaxBlockBytes - kCorrectionHeaderBytes;
// Callers size their buffers by the header's numbers.
static_assert(kMaxConfigText == QZV_MAX_CONFIG_TEXT && kMaxCorrectionText == QZV_MAX_CORRECTION_TEXT);

}  // namespace quorix
