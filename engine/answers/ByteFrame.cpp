/*
 * Splits a gauge's binary input into frames at end bytes, undoes the escapes and decodes status
 * and value frames. CollectFrames keeps an unfinished frame in the caller's buffer and length
 * between reads. DecodeByteFrame unescapes only value frames and turns their four little-endian
 * bytes into text through FrameValueText.
 */
#include "engine/answers/ByteFrame.h"

#include <charconv>

namespace quorix {

std::vector<tRawFrame> CollectFrames(std::span<const std::uint8_t> input,
                                     std::array<std::uint8_t, kFrameCapacity>& buffer, int& length) {
    std::vector<tRawFrame> frames;
    // A length from elsewhere that is neither a fill nor the skip mark starts
    // a new frame rather than writing outside the buffer.
    if (length != kFrameOverlong && (length < 0 || static_cast<std::size_t>(length) > buffer.size()))
        length = 0;
    for (const std::uint8_t b : input) {
        // An end byte straight after another yields an empty frame, which decodes as Unknown.
        if (b == kFrameEnd) {
            if (length == kFrameOverlong) {
                frames.push_back({{}, true});
            } else {
                frames.push_back({{buffer.begin(), buffer.begin() + length}, false});
            }
            length = 0;
        } else if (length == kFrameOverlong) {
            continue;
        } else if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer[static_cast<std::size_t>(length++)] = b;
        } else {
            // A frame of exactly 101 bytes still fits; the 102nd non-end byte switches to skipping
            // and is itself dropped.
            length = kFrameOverlong;
        }
    }
    return frames;
}

std::vector<std::uint8_t> UnstuffFrame(std::span<const std::uint8_t> frame) {
    std::vector<std::uint8_t> out(frame.begin(), frame.end());
    // From the next-to-last byte down to the second: a pair's first byte is
    // replaced and its second removed.
    for (std::size_t i = out.size() >= 2 ? out.size() - 2 : 0; i >= 1 && i + 1 < out.size(); --i) {
        if (out[i] == kFrameEsc && (out[i + 1] == kFrameEscEnd || out[i + 1] == kFrameEscEsc)) {
            out[i] = out[i + 1] == kFrameEscEnd ? kFrameEnd : kFrameEsc;
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
    return out;
}

std::string FrameValueText(std::int32_t value, tValUnit unit) {
    const bool inch = unit == vuInch;
    // For example, 12345 in mm gives "12.345", -500 gives "-0.500", and 1000000 in inch gives
    // "1.0000".
    const double number = inch ? value / 1000000.0 : value / 1000.0;
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, inch ? 4 : 3);
    return std::string(text, result.ptr);
}

tDecodedFrame DecodeByteFrame(std::span<const std::uint8_t> frame, tValUnit unit) {
    tDecodedFrame decoded;
    if (frame.empty()) return decoded;
    const std::uint8_t type = frame[0];
    if (type == kStatusFrame) {
        if (frame.size() < kStatusFrameMinLength) {
            decoded.kind = tDecodedFrame::TooShort;
            return decoded;
        }
        decoded.kind = tDecodedFrame::Status;
        // Bit 0x04 of the second byte selects inch and bit 0x20 high resolution; status frames are
        // not unescaped.
        decoded.Unit = (frame[1] & 0x04) != 0 ? vuInch : vuMm;
        decoded.ResHigh = (frame[1] & 0x20) != 0;
        return decoded;
    }
    if (type < 1 || type > 4) return decoded;
    const std::vector<std::uint8_t> bytes = UnstuffFrame(frame);
    // The length is checked after unescaping, so an escape pair counts as one byte.
    if (bytes.size() < kValueFrameMinLength) {
        decoded.kind = tDecodedFrame::TooShort;
        return decoded;
    }
    // For example, 01 39 30 00 00 gives 0x3039 = 12345, shown as "12.345" in mm.
    const std::uint32_t raw =
        static_cast<std::uint32_t>(bytes[1]) | static_cast<std::uint32_t>(bytes[2]) << 8 |
        static_cast<std::uint32_t>(bytes[3]) << 16 | static_cast<std::uint32_t>(bytes[4]) << 24;
    const auto value = static_cast<std::int32_t>(raw);
    if (value == kFrameNoValue) {
        decoded.kind = tDecodedFrame::NoValue;
        return decoded;
    }
    decoded.kind = tDecodedFrame::Value;
    decoded.Unit = unit;
    decoded.Text = FrameValueText(value, unit);
    return decoded;
}

}  // namespace quorix
