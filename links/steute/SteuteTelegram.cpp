/*
 * Builds and checks the byte telegrams of the steute receiver: an additive check sum, the
 * four-byte version request, the version reply and the twelve-byte event telegram.
 * CheckSteuteEvent tests an event telegram, and DecodeSteuteEvent accepts only what it passes,
 * taking out the state byte and the 24-bit address. EncodeSteuteEvent builds the same layout, so
 * an event whose address fits in 24 bits decodes back to itself. The text helpers render bytes and
 * fault kinds for diagnostics.
 */
#include "links/steute/SteuteTelegram.h"

#include <algorithm>
#include <cstdio>

namespace quorix {

std::uint8_t SteuteCheckSum(std::span<const std::uint8_t> bytes, int cnt) {
    if (cnt < 1) return 0;
    // A count larger than the span is clamped to its size, so the loop never reads past the bytes
    // given.
    const auto n = std::min(static_cast<std::size_t>(cnt), bytes.size());
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return sum;
}

std::array<std::uint8_t, 4> SteuteVersionRequest() {
    std::array<std::uint8_t, 4> request{kSteutePreamble, 0x02, kSteuteCmdVersion, 0};
    // The check sum covers the first three bytes: 0x03 + 0x02 + 0x27 = 0x2C.
    request[3] = SteuteCheckSum(request, 3);
    return request;
}

std::optional<rAppVerTel> ParseSteuteVersionReply(std::span<const std::uint8_t> reply) {
    if (reply.size() != kSteuteVersionReplySize) return std::nullopt;
    // Only the first three bytes are tested here; the other six are copied as they come.
    if (reply[0] != kSteutePreamble || reply[1] != 0x08 || reply[2] != kSteuteCmdVersion) return std::nullopt;
    return rAppVerTel{reply[0], reply[1], reply[2], reply[3], reply[4],
                      reply[5], reply[6], reply[7], reply[8]};
}

tSteuteTelegramFault CheckSteuteEvent(const tSteuteEventBytes& telegram) {
    if (telegram[0] != kSteutePreamble) return tSteuteTelegramFault::Preamble;
    if (telegram[1] != kSteuteEventLength) return tSteuteTelegramFault::Length;
    // The padding is tested before the check sum, so a telegram with nonzero padding reports
    // Padding even if its sum is also wrong.
    if (telegram[8] != 0 || telegram[9] != 0 || telegram[10] != 0) return tSteuteTelegramFault::Padding;
    if (telegram[11] != SteuteCheckSum(telegram, 11)) return tSteuteTelegramFault::CheckSum;
    return tSteuteTelegramFault::None;
}

std::optional<tSteuteEvent> DecodeSteuteEvent(const tSteuteEventBytes& telegram) {
    if (CheckSteuteEvent(telegram) != tSteuteTelegramFault::None) return std::nullopt;
    // The address is big-endian in bytes 3 to 5: the bytes 12 34 56 give 0x123456.
    const std::uint32_t address = (static_cast<std::uint32_t>(telegram[3]) << 16) |
                                  (static_cast<std::uint32_t>(telegram[4]) << 8) | telegram[5];
    return tSteuteEvent{telegram[6], address};
}

// Bits of the address above 24 are dropped by the byte casts, and bytes 8 to 10 are written as
// zero so that CheckSteuteEvent accepts the result.
tSteuteEventBytes EncodeSteuteEvent(const tSteuteEvent& event, std::uint8_t byte2, std::uint8_t byte7) {
    tSteuteEventBytes t{kSteutePreamble,
                        kSteuteEventLength,
                        byte2,
                        static_cast<std::uint8_t>(event.address >> 16),
                        static_cast<std::uint8_t>(event.address >> 8),
                        static_cast<std::uint8_t>(event.address),
                        event.state,
                        byte7,
                        0,
                        0,
                        0,
                        0};
    // The check sum is computed after every other byte is in place, because it covers bytes 0 to
    // 10.
    t[11] = SteuteCheckSum(t, 11);
    return t;
}

std::string SteuteBytesText(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Each byte becomes four characters, "[XX]".
    text.reserve(bytes.size() * 4);
    for (const auto b : bytes) {
        // Five bytes are needed: four characters and the terminating zero.
        char item[8];
        std::snprintf(item, sizeof item, "[%02X]", b);
        text += item;
    }
    return text;
}

const char* SteuteFaultText(tSteuteTelegramFault fault) {
    switch (fault) {
        case tSteuteTelegramFault::Preamble:
            return "no preamble";
        case tSteuteTelegramFault::Length:
            return "wrong length byte";
        case tSteuteTelegramFault::Padding:
            return "bytes 8 to 10 not zero";
        case tSteuteTelegramFault::CheckSum:
            return "wrong check sum";
        case tSteuteTelegramFault::None:
            break;
    }
    // Reached for None and for any value outside the named cases.
    return "valid";
}

}  // namespace quorix
