#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorix {

// The identification frame a probe offers first after its interface is
// claimed: frame type, protocol major and minor, 29 characters of text.
struct ProbeIdentification {
    std::uint8_t frameType = 0;
    std::uint8_t protocolMajor = 0;
    std::uint8_t protocolMinor = 0;
    std::string text;  // up to 29 characters, cut at a zero byte
    std::uint16_t protocolWord = 0;
    std::uint16_t firmwareWord = 0;
};

inline constexpr std::size_t kProbeFrameSize = 32;
inline constexpr std::size_t kProbeIdentTextSize = 29;
// Start, stop and draining need at least this protocol word.
inline constexpr std::uint16_t kProbeMinProtocolWord = 0x1100;

// Decodes a full 32-byte frame.
ProbeIdentification parseProbeIdentification(std::span<const std::uint8_t, kProbeFrameSize> frame);
// The firmware word of a text "Zorv GmbH <name> a.b.c"; 0 unless all parts are there.
std::uint16_t probeFirmwareWord(std::string_view text);

}  // namespace quorix
