#pragma once

// The byte telegrams the steute foot-switch receiver speaks on its serial
// line (38400 Bd, 8N1). Every telegram begins with the preamble 0x03 and its
// length byte; the receiver's check sum is the sum of the bytes before it,
// modulo 256.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quorix {

inline constexpr std::uint8_t kSteutePreamble = 0x03;
inline constexpr std::uint8_t kSteuteCmdVersion = 0x27;
inline constexpr std::uint8_t kSteuteEventLength = 0x0A;
inline constexpr std::size_t kSteuteEventSize = 12;
inline constexpr std::size_t kSteuteVersionReplySize = 10;
// A switch state with this bit set means pressed, clear means released.
inline constexpr std::uint8_t kSteutePressedBit = 0x10;

using tSteuteEventBytes = std::array<std::uint8_t, kSteuteEventSize>;

// The sum of the first `cnt` bytes modulo 256; 0 when cnt is below 1.
std::uint8_t SteuteCheckSum(std::span<const std::uint8_t> bytes, int cnt);

// The version request: preamble, length 2, command 0x27, check sum (0x2C).
std::array<std::uint8_t, 4> SteuteVersionRequest();

// The receiver's version reply as it stores it: the first nine bytes.
struct rAppVerTel {
    std::uint8_t ucPreamble = 0;
    std::uint8_t ucLen = 0;
    std::uint8_t ucCmd = 0;
    std::uint8_t ucMode = 0;
    std::uint8_t ucRFVER = 0;
    std::uint8_t ucSWverHigh = 0;
    std::uint8_t ucSWverLow = 0;
    std::uint8_t ucHWverHigh = 0;
    std::uint8_t ucHWverLow = 0;

    bool operator==(const rAppVerTel&) const = default;
};

// A reply of exactly ten bytes that begins 0x03 0x08 0x27 is the receiver's;
// its last byte is not looked at.
std::optional<rAppVerTel> ParseSteuteVersionReply(std::span<const std::uint8_t> reply);

// One switching event: the state byte and the switch's 24-bit radio address.
struct tSteuteEvent {
    std::uint8_t state = 0;
    std::uint32_t address = 0;

    bool pressed() const { return (state & kSteutePressedBit) != 0; }
    bool operator==(const tSteuteEvent&) const = default;
};

// Why an event telegram was refused.
enum class tSteuteTelegramFault : std::uint8_t { None, Preamble, Length, Padding, CheckSum };

// Checks the fixed bytes (preamble, length, the zero bytes 8 to 10) and the
// check sum of byte 11.
tSteuteTelegramFault CheckSteuteEvent(const tSteuteEventBytes& telegram);
// The event of a valid telegram; none for a faulty one.
std::optional<tSteuteEvent> DecodeSteuteEvent(const tSteuteEventBytes& telegram);
// The telegram the receiver sends for an event; bytes 2 and 7 carry what the
// receiver puts there (neither is read).
tSteuteEventBytes EncodeSteuteEvent(const tSteuteEvent& event, std::uint8_t byte2 = 0,
                                    std::uint8_t byte7 = 0);

// "[03][0A]..." as the diagnostic window shows telegrams.
std::string SteuteBytesText(std::span<const std::uint8_t> bytes);
const char* SteuteFaultText(tSteuteTelegramFault fault);

}  // namespace quorix
