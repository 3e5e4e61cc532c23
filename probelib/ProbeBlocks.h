#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "probelib/ProbeLink.h"

namespace quorix {

// The two INI text blocks in the probe's flash, each guarded by CRC-32:
// configuration (CONF, with the serial-number string descriptor in front)
// and correction (CORR).
enum class ProbeTextBlock { kConfig, kCorrection };

// Reads a text block into buffer. length receives the stored length
// (terminating zero included), capped to the buffer: a probe can claim any
// length, and a length above what a block can hold gives -6 with only the
// capped bytes read. 0, -1 (marker), -6, -9, -15 (CRC).
int readProbeTextBlock(ProbeLink& link, ProbeTextBlock block, std::span<char> buffer, int& length);

// The bytes of a configuration block for text (terminating zero included)
// and serial (at most 11 characters), zero-padded to a multiple of 4.
std::vector<std::uint8_t> buildProbeConfigBlock(std::string_view text, std::string_view serial);
// The bytes of a correction block for text (terminating zero included).
std::vector<std::uint8_t> buildProbeCorrectionBlock(std::string_view text);

// Block sizes before writing: header + text rounded up to a multiple of 4.
inline std::size_t probeBlockSize(std::size_t header, std::size_t textLength) {
    return (header + textLength + 3) / 4 * 4;
}

}  // namespace quorix
