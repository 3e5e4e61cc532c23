/*
 * Decodes a probe's 32-byte identification frame into its fields and two packed words. The
 * protocol word comes straight from the frame's first three bytes. The firmware word comes from a
 * version "a.b.c" read out of the frame's text by a small scanner in the style of C's "%d".
 */
#include "probelib/ProbeIdentification.h"
#include "probelib/ProbeConfigText.h"

#include <string_view>

namespace quorix {

namespace {

void skipSpace(std::string_view& s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
}

// A decimal integer as a C scanner reads it ("%d"): white space, a sign,
// at least one digit. Values out of range are clamped, not wrapped.
bool scanInt(std::string_view& s, long& value) {
    skipSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
    long v = 0;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
        if (v < 1'000'000'000) v = v * 10 + (s.front() - '0');
        s.remove_prefix(1);
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

std::uint16_t probeFirmwareWord(std::string_view text) {
    constexpr std::string_view kPrefix = "Zorv GmbH ";
    // The literal blank of the form matches any run of white space.
    if (text.substr(0, kPrefix.size() - 1) != kPrefix.substr(0, kPrefix.size() - 1)) return 0;
    text.remove_prefix(kPrefix.size() - 1);
    skipSpace(text);
    if (text.empty()) return 0;
    while (!text.empty() && !isSpace(text.front())) text.remove_prefix(1);
    long a = 0, b = 0, c = 0;
    if (!scanInt(text, a) || text.empty() || text.front() != '.') return 0;
    text.remove_prefix(1);
    if (!scanInt(text, b) || text.empty() || text.front() != '.') return 0;
    text.remove_prefix(1);
    if (!scanInt(text, c)) return 0;
    // Packs a into the top four bits, b into the next four and c into the low byte: "1.2.3" gives
    // 0x1203.
    return static_cast<std::uint16_t>((static_cast<unsigned long>(a) << 12) |
                                      ((static_cast<unsigned long>(b) & 15) << 8) |
                                      (static_cast<unsigned long>(c) & 255));
}

ProbeIdentification parseProbeIdentification(std::span<const std::uint8_t, kProbeFrameSize> frame) {
    ProbeIdentification id;
    id.frameType = frame[0];
    id.protocolMajor = frame[1];
    id.protocolMinor = frame[2];
    const char* chars = reinterpret_cast<const char*>(frame.data() + 3);
    std::string_view text(chars, kProbeIdentTextSize);
    id.text = std::string(text.substr(0, text.find('\0')));
    // The same packing, from the frame's first three bytes: type 1 with protocol 1.0 gives 0x1100,
    // the lowest word that start, stop and draining accept.
    id.protocolWord = static_cast<std::uint16_t>((frame[0] << 12) | ((frame[1] & 15) << 8) | frame[2]);
    id.firmwareWord = probeFirmwareWord(id.text);
    return id;
}

}  // namespace quorix
