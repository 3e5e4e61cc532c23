/*
 * Tests the free functions that build, check, decode and print Steute telegrams, mostly as tables
 * whose case names state the rule each pins down. The layout the cases establish for an event
 * telegram is: byte 0 preamble 0x03, byte 1 length 0x0A, bytes 3 to 5 the address with the high
 * byte first, byte 6 the state, bytes 8 to 10 zero padding, and byte 11 the sum of bytes 0 to 10
 * modulo 256. Bytes 2 and 7 are not read by decoding. The version exchange uses the same check sum
 * on a shorter frame.
 */
#include "links/steute/SteuteTelegram.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorix {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SteuteCheckSum, SumsTheFirstBytesModulo256) {
    struct Case {
        Bytes bytes;
        // How many leading bytes to add; zero or a negative count gives 0, and a count past the
        // end stops at the last byte.
        int cnt;
        std::uint8_t sum;
    };
    // Worked sums: 0x03 + 0x02 + 0x27 = 0x2C; 0xFF + 0x01 + 0x80 + 0x80 = 0x200, which wraps to
    // 0x00; 0xFF + 0xFF = 0x1FE, which wraps to 0xFE. A fourth byte beyond the count of 3 is left
    // out of the sum.
    const Case cases[] = {
        {{}, 0, 0},
        {{0x12}, 0, 0},
        {{0x12}, -3, 0},
        {{0x03, 0x02, 0x27}, 3, 0x2C},
        {{0x03, 0x02, 0x27, 0x2C}, 3, 0x2C},
        {{0xFF, 0x01, 0x80, 0x80}, 4, 0x00},
        {{0xFF, 0xFF}, 2, 0xFE},
        {{0x01, 0x02}, 10, 0x03},  // never beyond the bytes there are
    };
    for (const auto& c : cases) EXPECT_EQ(SteuteCheckSum(c.bytes, c.cnt), c.sum) << "cnt " << c.cnt;
}

TEST(SteuteVersion, RequestBytes) {
    const auto r = SteuteVersionRequest();
    // The last byte 0x2C is the check sum of the first three, as the SteuteCheckSum table works
    // out.
    EXPECT_EQ(Bytes(r.begin(), r.end()), (Bytes{0x03, 0x02, 0x27, 0x2C}));
}

TEST(SteuteVersion, ReplyIsTenBytesStartingWithTheVersionHeader) {
    struct Case {
        const char* name;
        Bytes reply;
        bool accepted;
    };
    // A reply is accepted only at exactly ten bytes beginning 0x03, 0x08, 0x27; the tenth byte is
    // never checked.
    const Case cases[] = {
        {"receiver", {0x03, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04, 0x77}, true},
        {"last byte not looked at", {0x03, 0x08, 0x27, 0, 0, 0, 0, 0, 0, 0}, true},
        {"other command", {0x03, 0x08, 0x26, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04, 0x77}, false},
        {"other length", {0x03, 0x09, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04, 0x77}, false},
        {"other preamble", {0x02, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04, 0x77}, false},
        {"nine bytes", {0x03, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04}, false},
        {"eleven bytes", {0x03, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04, 0x77, 0x00}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        const auto v = ParseSteuteVersionReply(c.reply);
        EXPECT_EQ(v.has_value(), c.accepted) << c.name;
    }
    const Bytes reply{0x03, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04, 0x77};
    // The parsed value holds the first nine reply bytes, without the unchecked tenth.
    EXPECT_EQ(*ParseSteuteVersionReply(reply),
              (rAppVerTel{0x03, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04}));
}

// Fills byte 11 with the sum of bytes 0 to 10, so a case can fail on one other rule alone.
tSteuteEventBytes withCheckSum(tSteuteEventBytes t) {
    t[11] = SteuteCheckSum(t, 11);
    return t;
}

TEST(SteuteEvent, DecodingTable) {
    struct Case {
        const char* name;
        tSteuteEventBytes bytes;
        tSteuteTelegramFault fault;
        tSteuteEvent event;
    };
    // The first case's sum worked out: 0x03 + 0x0A + 0x0A + 0x0B + 0x0C + 0x01 = 0x2F, the zero
    // bytes adding nothing. Cases with a matching sum but a bad preamble, length or padding show
    // each rule is checked apart from the sum.
    const Case cases[] = {
        {"example with check sum 0x2F",
         {0x03, 0x0A, 0x00, 0x0A, 0x0B, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2F},
         tSteuteTelegramFault::None,
         {0x01, 0x0A0B0C}},
        {"bytes 2 and 7 are not read",
         withCheckSum({0x03, 0x0A, 0x7E, 0x0A, 0x0B, 0x0C, 0x10, 0xC4, 0, 0, 0, 0}),
         tSteuteTelegramFault::None,
         {0x10, 0x0A0B0C}},
        {"highest address",
         withCheckSum({0x03, 0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0x10, 0x00, 0, 0, 0, 0}),
         tSteuteTelegramFault::None,
         {0x10, 0xFFFFFF}},
        {"address 0, released",
         withCheckSum({0x03, 0x0A, 0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0}),
         tSteuteTelegramFault::None,
         {0x00, 0}},
        {"byte 9 set, check sum matching",
         withCheckSum({0x03, 0x0A, 0x00, 0x0A, 0x0B, 0x0C, 0x01, 0x00, 0x00, 0x01, 0x00, 0}),
         tSteuteTelegramFault::Padding,
         {}},
        {"byte 8 set",
         withCheckSum({0x03, 0x0A, 0, 1, 2, 3, 0x10, 0, 0x01, 0, 0, 0}),
         tSteuteTelegramFault::Padding,
         {}},
        {"byte 10 set",
         withCheckSum({0x03, 0x0A, 0, 1, 2, 3, 0x10, 0, 0, 0, 0x01, 0}),
         tSteuteTelegramFault::Padding,
         {}},
        {"wrong check sum",
         {0x03, 0x0A, 0x00, 0x0A, 0x0B, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x30},
         tSteuteTelegramFault::CheckSum,
         {}},
        {"wrong preamble",
         withCheckSum({0x02, 0x0A, 0, 1, 2, 3, 0x10, 0, 0, 0, 0, 0}),
         tSteuteTelegramFault::Preamble,
         {}},
        {"wrong length byte",
         withCheckSum({0x03, 0x0B, 0, 1, 2, 3, 0x10, 0, 0, 0, 0, 0}),
         tSteuteTelegramFault::Length,
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckSteuteEvent(c.bytes), c.fault) << c.name;
        const auto e = DecodeSteuteEvent(c.bytes);
        // Decode yields a value exactly when Check finds no fault; ASSERT ends the test on a
        // mismatch before *e could be read.
        ASSERT_EQ(e.has_value(), c.fault == tSteuteTelegramFault::None) << c.name;
        if (e) {
            EXPECT_EQ(*e, c.event) << c.name;
        }
    }
}

TEST(SteuteEvent, EncodeGivesWhatDecodeReads) {
    for (const tSteuteEvent e : {tSteuteEvent{0x10, 0x123456}, tSteuteEvent{0x00, 0x123456},
                                 tSteuteEvent{0x11, 0xFFFFFF}, tSteuteEvent{0xFF, 1}}) {
        // The two extra arguments differ from those the reader tests use, and the decoded event
        // must still equal e.
        const auto t = EncodeSteuteEvent(e, 0x42, 0x99);
        EXPECT_EQ(DecodeSteuteEvent(t), e);
    }
    // 0x10 and 0x31 count as pressed, 0x01 does not.
    EXPECT_TRUE((tSteuteEvent{0x10, 1}).pressed());
    EXPECT_TRUE((tSteuteEvent{0x31, 1}).pressed());
    EXPECT_FALSE((tSteuteEvent{0x01, 1}).pressed());
}

TEST(SteuteEvent, BytesTextForTheDiagnosticWindow) {
    const Bytes b{0x03, 0x0A, 0xFF};
    // Each byte prints as two upper-case hex digits in brackets with no separator; no bytes give
    // an empty string.
    EXPECT_EQ(SteuteBytesText(b), "[03][0A][FF]");
    EXPECT_EQ(SteuteBytesText({}), "");
}

}  // namespace
}  // namespace quorix
