#pragma once

// The byte frames of the gauges that answer in binary (description id 9):
// each frame ends with 0xC0, with 0xC0 and 0xDB inside it escaped as
// 0xDB 0xDC and 0xDB 0xDD. A status frame (0x60) reports the unit and the
// resolution; a value frame (first byte 1 to 4) carries the value as a
// signed 32-bit number, least significant byte first, in thousandths of a
// millimetre or millionths of an inch; 999999 means the gauge has no value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

inline constexpr int kByteFrameDeviceId = 9;
inline constexpr std::uint8_t kFrameEnd = 0xC0;
inline constexpr std::uint8_t kFrameEsc = 0xDB;
inline constexpr std::uint8_t kFrameEscEnd = 0xDC;
inline constexpr std::uint8_t kFrameEscEsc = 0xDD;
inline constexpr std::uint8_t kStatusFrame = 0x60;
inline constexpr std::int32_t kFrameNoValue = 999999;
// Bytes a frame may have before its end; the device's frame buffer.
inline constexpr std::size_t kFrameCapacity = 101;
// A value frame: its type byte and four value bytes at least.
inline constexpr std::size_t kValueFrameMinLength = 5;
inline constexpr std::size_t kStatusFrameMinLength = 2;

// The frame buffer's length while the bytes of an overlong frame are being
// skipped up to its end.
inline constexpr int kFrameOverlong = -1;

// One frame taken from the input: its bytes before the end byte, or the
// mark of a frame that did not fit the buffer and was dropped.
struct tRawFrame {
    std::vector<std::uint8_t> Bytes;
    bool Overlong = false;

    friend bool operator==(const tRawFrame&, const tRawFrame&) = default;
};

// Adds the bytes of one read to the frame buffer (`length` bytes in it, or
// kFrameOverlong) and returns every frame completed by an end byte, in
// order. A frame that outgrows the buffer is dropped whole: its bytes up to
// the next end are skipped, so that its tail is never taken for a frame.
std::vector<tRawFrame> CollectFrames(std::span<const std::uint8_t> input,
                                     std::array<std::uint8_t, kFrameCapacity>& buffer, int& length);

// Undoes the escapes inside a frame; the type byte stays as it is.
std::vector<std::uint8_t> UnstuffFrame(std::span<const std::uint8_t> frame);

struct tDecodedFrame {
    enum Kind : std::uint8_t {
        Status,    // Unit and ResHigh are set
        Value,     // Text is set
        NoValue,   // the gauge has no value
        TooShort,  // too few bytes for its type: rejected
        Unknown,   // an empty frame or one of another type: dropped
    };
    Kind kind = Unknown;
    tValUnit Unit = vuMm;
    bool ResHigh = false;
    std::string Text;

    friend bool operator==(const tDecodedFrame&, const tDecodedFrame&) = default;
};

// Decodes one frame; a value's text is in `unit` ("12.345" in mm, "1.0000"
// in inch), always with "." as separator.
tDecodedFrame DecodeByteFrame(std::span<const std::uint8_t> frame, tValUnit unit);

// A value frame's number as its text: mm with 3 decimals, inch with 4.
std::string FrameValueText(std::int32_t value, tValUnit unit);

}  // namespace quorix
