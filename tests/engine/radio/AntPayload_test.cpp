// What an ANT gauge's eight payload bytes say: the value in packed BCD or
// as an integer with its sign, decimals and unit, the flags of a value
// frame, and the float of the parameter exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "engine/radio/AntPayload.h"

namespace quorix::test {
namespace {

tAntPayload Frame(std::uint8_t kind, std::uint8_t status, std::array<std::uint8_t, 4> m,
                  std::uint8_t p1 = 0) {
    return {0, p1, kind, status, m[0], m[1], m[2], m[3]};
}

TEST(AntPayload, ValueDecodersTable) {
    struct Case {
        const char* name;
        tAntPayload p;
        tAntDecodedValue expected;
    };
    const Case cases[] = {
        // Negative, 2 decimals, inch: the gauge's -45.67 in.
        {"bcd negative inch", Frame(kAntValueBcd, 0xA8, {0x67, 0x45, 0x00, 0x00}), {"-45.67", 2, vuInch}},
        {"bcd positive mm", Frame(kAntValueBcd, 0x20, {0x67, 0x45, 0x00, 0x00}), {"45.67", 2, vuMm}},
        {"bcd all four bytes", Frame(kAntValueBcd, 0x30, {0x78, 0x56, 0x34, 0x12}), {"12345.678", 3, vuMm}},
        {"bcd no decimals", Frame(kAntValueBcd, 0x00, {0x05, 0x00, 0x00, 0x00}), {"5", 0, vuMm}},
        {"bcd seven decimals pad",
         Frame(kAntValueBcd, 0x70, {0x05, 0x00, 0x00, 0x00}),
         {"0.0000005", 7, vuMm}},
        {"bcd fraction below one", Frame(kAntValueBcd, 0x40, {0x12, 0x00, 0x00, 0x00}), {"0.0012", 4, vuMm}},
        {"bcd nibbles above 9 count as 9",
         Frame(kAntValueBcd, 0x00, {0xAF, 0xFF, 0x00, 0x00}),
         {"9999", 0, vuMm}},
        {"bcd largest", Frame(kAntValueBcd, 0x00, {0x99, 0x99, 0x99, 0x99}), {"99999999", 0, vuMm}},
        {"bcd negative zero keeps its sign", Frame(kAntValueBcd, 0xA0, {0, 0, 0, 0}), {"-0.00", 2, vuMm}},
        {"int lsb first", Frame(kAntValueInt, 0x20, {0xD7, 0x11, 0x00, 0x00}), {"45.67", 2, vuMm}},
        {"int negative inch", Frame(kAntValueInt, 0xC8, {0x39, 0x30, 0x00, 0x00}), {"-1.2345", 4, vuInch}},
        {"int full 32 bits", Frame(kAntValueInt, 0x00, {0xFF, 0xFF, 0xFF, 0xFF}), {"4294967295", 0, vuMm}},
        // Unit bits 0, 1 and 3 are all mm; only 2 is inch.
        {"unit bits 1", Frame(kAntValueInt, 0x04, {1, 0, 0, 0}), {"1", 0, vuMm}},
        {"unit bits 3", Frame(kAntValueInt, 0x0C, {1, 0, 0, 0}), {"1", 0, vuMm}},
        // Bits 0 and 1 of the status carry nothing.
        {"low status bits ignored", Frame(kAntValueInt, 0x0B, {1, 0, 0, 0}), {"1", 0, vuInch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tAntDecodedValue got = c.p[2] == kAntValueBcd ? ANTDecodeBcd(c.p) : ANTDecodeInt(c.p);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(AntPayload, FramesFlagsAndBytes) {
    const tAntPayload p = Frame(kAntValueBcd, 0, {0, 0, 0, 0}, 0x11);
    EXPECT_TRUE(AntValueToggle(p));
    EXPECT_TRUE(AntWrongId(p));
    EXPECT_FALSE(AntValueToggle(Frame(kAntValueBcd, 0, {}, 0x10)));
    EXPECT_FALSE(AntWrongId(Frame(kAntValueBcd, 0, {}, 0x01)));

    // Status byte fields.
    EXPECT_EQ(AntStatusOf(0xA8), (tAntStatus{true, 2, vuInch}));
    EXPECT_EQ(AntStatusOf(0x70), (tAntStatus{false, 7, vuMm}));

    // Identity numbers travel least significant byte first.
    const tAntPayload id{0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x80};
    EXPECT_EQ(AntLe32(id, 0), 0x12345678u);
    EXPECT_EQ(AntLe32(id, 4), 0x80000001u);
    EXPECT_EQ(AntLe32Bytes(0x12345678u), (std::array<std::uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(AntHexBytes(std::array<std::uint8_t, 3>{0x0A, 0xFF, 0x00}), "0A FF 00 ");

    // The receive buffer: byte 0 is the channel, P0..P7 follow; a short
    // buffer leaves the rest 0 instead of reading past it.
    const std::vector<std::uint8_t> rx{3, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(AntPayloadOf(rx), (tAntPayload{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(AntPayloadOf(std::vector<std::uint8_t>{3, 0xDB, 0xDD}),
              (tAntPayload{0xDB, 0xDD, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(AntPayloadOf({}), tAntPayload{});
}

tAntPayload FloatFrame(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    const auto b = AntLe32Bytes(bits);
    return Frame(0, 0, b);
}

TEST(AntPayload, FloatDecoderTable) {
    EXPECT_EQ(ANTDecodeFloat(FloatFrame(1.5f)), "1.5000");
    EXPECT_EQ(ANTDecodeFloat(FloatFrame(-0.0125f)), "-0.0125");
    EXPECT_EQ(ANTDecodeFloat(FloatFrame(0.0f)), "0.0000");
    EXPECT_EQ(ANTDecodeFloat(FloatFrame(123456.0f)), "123456.0000");
    // What is no number gives no text rather than "nan" or "inf".
    EXPECT_EQ(ANTDecodeFloat(FloatFrame(std::numeric_limits<float>::quiet_NaN())), "");
    EXPECT_EQ(ANTDecodeFloat(FloatFrame(std::numeric_limits<float>::infinity())), "");
    EXPECT_FALSE(ANTDecodeFloat(FloatFrame(std::numeric_limits<float>::max())).empty());
}

// Whatever bytes arrive, the decoders give a number text whose digits match
// the magnitude and never more decimals than bits 4 to 6 allow.
TEST(AntPayload, RandomFramesAlwaysDecodeToNumberTexts) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        tAntPayload p;
        for (auto& b : p) b = static_cast<std::uint8_t>(rng());
        for (const tAntDecodedValue& v : {ANTDecodeBcd(p), ANTDecodeInt(p)}) {
            SCOPED_TRACE(seed);
            ASSERT_FALSE(v.Text.empty());
            EXPECT_LE(v.Decimals, 7);
            const std::size_t dot = v.Text.find('.');
            if (v.Decimals == 0)
                EXPECT_EQ(dot, std::string::npos);
            else
                EXPECT_EQ(v.Text.size() - dot - 1, static_cast<std::size_t>(v.Decimals));
            EXPECT_EQ(v.Text.find_first_not_of("-0123456789."), std::string::npos);
        }
        (void)ANTDecodeFloat(p);
    }
}

}  // namespace
}  // namespace quorix::test
