/*
 * Tests the byte-frame layer. CollectFrames gathers bytes across reads into a caller-owned buffer
 * of kFrameCapacity, whose length carries state between calls; UnstuffFrame undoes escape pairs;
 * and DecodeByteFrame turns one frame into a status, a value text or a rejection kind. Buffer and
 * length together are the collector's whole state, so each test keeps them across calls as a
 * reader would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/answers/ByteFrame.h"

namespace quorix {
namespace {

// Literals with embedded zero bytes are wrapped in std::string with an explicit length before
// reaching here; otherwise they would end at their first zero.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// "\x01\x39" leaves no frame and a length of 2. The next read completes a five-byte frame at the
// first C0 and the frame "\x60\x04" at the second, and the trailing 0x02 waits with a length of 1.
TEST(ByteFrameTest, CollectsFramesAcrossReads) {
    std::array<std::uint8_t, kFrameCapacity> buffer{};
    int length = 0;
    EXPECT_TRUE(CollectFrames(Bytes("\x01\x39"), buffer, length).empty());
    EXPECT_EQ(length, 2);
    const auto frames =
        CollectFrames(Bytes(std::string("\x30\x00\x00\xC0\x60\x04\xC0\x02", 8)), buffer, length);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Bytes, Bytes(std::string("\x01\x39\x30\x00\x00", 5)));
    EXPECT_EQ(frames[1].Bytes, Bytes("\x60\x04"));
    EXPECT_EQ(length, 1) << "the start of the next frame waits";
}

// A frame of exactly kFrameCapacity bytes is normal. One byte more sets the length to
// kFrameOverlong, and everything up to the next end is skipped, even bytes that look like a value
// frame. That frame returns marked Overlong, the bytes after it form a normal frame, and the
// length goes back to 0.
TEST(ByteFrameTest, AnOverlongFrameIsDroppedUpToItsEnd) {
    std::array<std::uint8_t, kFrameCapacity> buffer{};
    int length = 0;
    // Exactly the capacity fits.
    std::vector<std::uint8_t> full(kFrameCapacity, 0x11);
    full.push_back(kFrameEnd);
    auto frames = CollectFrames(full, buffer, length);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0].Overlong);
    EXPECT_EQ(frames[0].Bytes.size(), kFrameCapacity);

    // One more byte, and the tail (which looks like a value frame) must not
    // become a frame of its own.
    std::vector<std::uint8_t> overlong(kFrameCapacity + 1, 0x22);
    for (const std::uint8_t b : {0x01, 0x39, 0x30, 0x00, 0x00}) overlong.push_back(b);
    EXPECT_TRUE(CollectFrames(overlong, buffer, length).empty());
    EXPECT_EQ(length, kFrameOverlong);
    frames = CollectFrames(Bytes(std::string("\xC0\x01\x01\x00\x00\x00\xC0", 7)), buffer, length);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].Overlong);
    EXPECT_EQ(frames[1].Bytes, Bytes(std::string("\x01\x01\x00\x00\x00", 5)));
    EXPECT_EQ(length, 0);
}

// Each out-of-range starting length (negative, 102, 100000) is discarded, so only the new bytes
// form the frame.
TEST(ByteFrameTest, ABadLengthStartsAFreshFrame) {
    std::array<std::uint8_t, kFrameCapacity> buffer{};
    for (int bad : {-7, 102, 100000}) {
        int length = bad;
        const auto frames = CollectFrames(Bytes("\x60\x04\xC0"), buffer, length);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].Bytes, Bytes("\x60\x04"));
    }
}

// Per the table, DB DC becomes C0 and DB DD becomes DB, and output is never rescanned ("escaped
// escape then a literal DC" leaves DB DC). The first (type) byte is never unescaped, and a
// trailing lone DB is kept.
TEST(ByteFrameTest, UnstuffsEscapesInsideTheFrame) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"no escape", std::string("\x01\x39\x30\x00\x00", 5), std::string("\x01\x39\x30\x00\x00", 5)},
        {"escaped end", std::string("\x01\xDB\xDC\x30\x00\x00", 6), std::string("\x01\xC0\x30\x00\x00", 5)},
        {"escaped escape", std::string("\x01\x00\xDB\xDD\x00\x00", 6),
         std::string("\x01\x00\xDB\x00\x00", 5)},
        {"escaped escape then a literal DC", "\x01\xDB\xDD\xDC", "\x01\xDB\xDC"},
        {"both at the end", "\x01\xDB\xDD\xDB\xDC", "\x01\xDB\xC0"},
        {"the type byte is no escape", "\xDB\xDC\x05", "\xDB\xDC\x05"},
        {"a lone escape stays", "\x01\xDB", "\x01\xDB"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnstuffFrame(Bytes(c.in)), Bytes(c.out));
    }
}

// The length check runs after unstuffing: five bytes holding an escape pair shrink to four and are
// TooShort. Bytes after the value are ignored. An empty frame, type zero and other type bytes all
// give Unknown with empty text.
TEST(ByteFrameTest, DecodesStatusAndValueFrames) {
    using K = tDecodedFrame::Kind;
    struct Case {
        const char* name;
        std::string frame;
        tValUnit unit;
        K kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"mm value", std::string("\x01\x39\x30\x00\x00", 5), vuMm, K::Value, "12.345"},
        {"inch value", std::string("\x01\x40\x42\x0F\x00", 5), vuInch, K::Value, "1.0000"},
        {"negative mm", "\x02\x18\xFC\xFF\xFF", vuMm, K::Value, "-1.000"},
        {"zero", std::string("\x03\x00\x00\x00\x00", 5), vuMm, K::Value, "0.000"},
        {"escaped C0 inside the value", std::string("\x01\xDB\xDC\x00\x00\x00", 6), vuMm, K::Value, "0.192"},
        {"extra bytes after the value", std::string("\x04\x01\x00\x00\x00\x77\x66", 7), vuMm, K::Value,
         "0.001"},
        {"most negative", std::string("\x01\x00\x00\x00\x80", 5), vuInch, K::Value, "-2147.4836"},
        {"no value", std::string("\x01\x3F\x42\x0F\x00", 5), vuMm, K::NoValue, ""},
        {"value frame of four bytes", std::string("\x01\x39\x30\x00", 4), vuMm, K::TooShort, ""},
        {"value frame shrunk by escapes", std::string("\x01\xDB\xDC\x00\x00", 5), vuMm, K::TooShort, ""},
        {"type byte only", "\x02", vuMm, K::TooShort, ""},
        {"status frame of one byte", "\x60", vuMm, K::TooShort, ""},
        {"empty frame", "", vuMm, K::Unknown, ""},
        {"other type", std::string("\x05\x00\x00\x00\x00", 5), vuMm, K::Unknown, ""},
        {"type zero", std::string("\x00\x01\x00\x00\x00", 5), vuMm, K::Unknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit passed in sets the decimals of the text: three for millimetres, four for inches
        // in these cases.
        const tDecodedFrame d = DecodeByteFrame(Bytes(c.frame), c.unit);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.Text, c.text);
    }
}

// Status byte 0x04 gives inches and 0x20 gives high resolution, and both combine in 0x24. 0x00
// gives vuMm even though vuInch is passed, so a status frame ignores the unit argument; 0xDB,
// which has neither 0x04 nor 0x20 set, gives mm at low resolution.
TEST(ByteFrameTest, AStatusFrameReportsUnitAndResolution) {
    struct Case {
        std::uint8_t status;
        tValUnit unit;
        bool resHigh;
    };
    for (const Case& c : {Case{0x00, vuMm, false}, Case{0x04, vuInch, false}, Case{0x20, vuMm, true},
                          Case{0x24, vuInch, true}, Case{0xDB, vuMm, false}}) {
        SCOPED_TRACE(static_cast<int>(c.status));
        const std::vector<std::uint8_t> frame{kStatusFrame, c.status};
        const tDecodedFrame d = DecodeByteFrame(frame, vuInch);
        EXPECT_EQ(d.kind, tDecodedFrame::Status);
        EXPECT_EQ(d.Unit, c.unit);
        EXPECT_EQ(d.ResHigh, c.resHigh);
    }
}

}  // namespace
}  // namespace quorix
