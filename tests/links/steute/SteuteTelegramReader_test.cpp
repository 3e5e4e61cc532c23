/*
 * Checks that tSteuteTelegramReader, fed one byte at a time through Push, turns a byte stream into
 * twelve-byte Steute telegrams and reports each as an event, a fault or nothing. Helpers build
 * telegrams with EncodeSteuteEvent, splice and cut byte vectors, and gather every event and fault
 * a stream yields. A table test covers noise, lost and extra bytes, bad check sums and bad
 * padding, each checked against the expected events, fault count, skipped-byte count and leftover
 * pending bytes. Further tests cover what a fault carries, how Gap drops a partial telegram, and
 * seeded random streams. Each test builds its own reader, so no state passes between them.
 */
#include "links/steute/SteuteTelegramReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace quorix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = tSteuteTelegramReader::Result::Kind;

// Builds the twelve wire bytes of one event, with fixed values for EncodeSteuteEvent's two other
// arguments, and copies them into a growable vector so tests can splice and cut it.
Bytes telegram(std::uint32_t address, std::uint8_t state) {
    const auto t = EncodeSteuteEvent({state, address}, 0x01, 0x5A);
    return Bytes(t.begin(), t.end());
}

// Takes the left operand by value, so a + b + c leaves every named telegram unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Drops one byte to mimic a byte lost on the line; index must be below the size.
Bytes without(Bytes b, std::size_t index) {
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(index));
    return b;
}

struct Outcome {
    std::vector<tSteuteEvent> events;
    std::vector<tSteuteTelegramFault> faults;
};

// Keeps events and faults in arrival order; Push results of any other kind, such as a byte taken
// into a partial telegram, are not recorded.
Outcome feed(tSteuteTelegramReader& reader, const Bytes& bytes) {
    Outcome out;
    for (const auto b : bytes) {
        const auto r = reader.Push(b);
        if (r.kind == Kind::Event) out.events.push_back(r.event);
        if (r.kind == Kind::Fault) out.faults.push_back(r.fault);
    }
    return out;
}

// kA and kB share an address and differ only in state, so the back to back case needs both
// reported separately; kC has another address.
const tSteuteEvent kA{0x10, 0x0A0B0C};
const tSteuteEvent kB{0x00, 0x0A0B0C};
const tSteuteEvent kC{0x10, 0x123456};

TEST(SteuteTelegramReader, StreamsTable) {
    const auto a = telegram(kA.address, kA.state);
    const auto b = telegram(kB.address, kB.state);
    const auto c = telegram(kC.address, kC.state);
    auto badSum = c;
    // Flipping the lowest bit of byte 11, the check sum, always gives a mismatch.
    badSum[11] ^= 0x01;
    auto badPadding = c;
    // Padding byte 9 is made nonzero and the check sum recomputed, so only the padding rule can
    // reject this telegram.
    badPadding[9] = 1;
    badPadding[11] = SteuteCheckSum(badPadding, 11);

    struct Case {
        const char* name;
        Bytes stream;
        std::vector<tSteuteEvent> events;
        std::size_t faults;
        std::uint64_t skipped;
        std::size_t pending;
    };
    const Case cases[] = {
        {"one telegram", a, {kA}, 0, 0, 0},
        {"back to back", a + b + c, {kA, kB, kC}, 0, 0, 0},
        {"noise before", Bytes{0x55, 0xAA, 0x00} + a, {kA}, 0, 3, 0},
        {"a preamble that is not one", Bytes{0x03, 0x03, 0x07} + a, {kA}, 0, 3, 0},
        {"lost byte in the middle, next telegram found again", without(a, 6) + b + c, {kB, kC}, 1, 0, 0},
        {"lost preamble", without(a, 0) + b, {kB}, 0, 11, 0},
        {"lost check sum", without(a, 11) + b + c, {kB, kC}, 1, 0, 0},
        {"extra byte inside",
         Bytes(a.begin(), a.begin() + 4) + Bytes{0x99} + Bytes(a.begin() + 4, a.end()) + b,
         {kB},
         1,
         1,
         0},
        {"wrong check sum dropped", badSum + a, {kA}, 1, 0, 0},
        {"padding not zero dropped", badPadding + a, {kA}, 1, 0, 0},
        {"partial at the end waits", a + Bytes(b.begin(), b.begin() + 5), {kA}, 0, 0, 5},
    };
    // A fresh reader per case keeps skipped and pending counts from leaking between cases. In the
    // lost-byte case the shortened first telegram takes b's first byte as its twelfth and fails,
    // yet b is still found and no byte counts as skipped.
    for (const auto& c : cases) {
        tSteuteTelegramReader reader;
        const auto out = feed(reader, c.stream);
        EXPECT_EQ(out.events, c.events) << c.name;
        EXPECT_EQ(out.faults.size(), c.faults) << c.name;
        // TakeSkipped returns the count gathered so far and resets it, which the second call
        // checks by expecting 0.
        EXPECT_EQ(reader.TakeSkipped(), c.skipped) << c.name;
        EXPECT_EQ(reader.TakeSkipped(), 0u) << c.name;
        // Pending is the number of bytes held toward an unfinished telegram: 5 in the last case, 0
        // once every telegram is complete.
        EXPECT_EQ(reader.Pending(), c.pending) << c.name;
    }
}

TEST(SteuteTelegramReader, AFaultReportsTheTwelveBytesAndWhy) {
    tSteuteTelegramReader reader;
    auto t = telegram(0x0A0B0C, 0x01);
    // The test needs 0x30 to differ from the correct sum; the other eleven bytes stay valid, so
    // CheckSum is the only possible reason.
    t[11] = 0x30;
    tSteuteTelegramReader::Result last;
    for (const auto b : t) last = reader.Push(b);
    EXPECT_EQ(last.kind, Kind::Fault);
    EXPECT_EQ(last.fault, tSteuteTelegramFault::CheckSum);
    // The fault carries the twelve raw bytes exactly as received, the bad check sum included.
    EXPECT_EQ(Bytes(last.bytes.begin(), last.bytes.end()), t);
}

TEST(SteuteTelegramReader, AGapDropsThePartialTelegram) {
    tSteuteTelegramReader reader;
    const auto a = telegram(kA.address, kA.state);
    const auto b = telegram(kB.address, kB.state);
    // Without the gap the broken first half would swallow the start of the
    // next telegram: the gap lets it start clean.
    auto out = feed(reader, Bytes(a.begin(), a.begin() + 7));
    // Gap discards the partial telegram and returns how many bytes it dropped, here the 7 pushed,
    // leaving nothing pending.
    EXPECT_EQ(reader.Gap(), 7u);
    EXPECT_EQ(reader.Pending(), 0u);
    out = feed(reader, b);
    EXPECT_EQ(out.events, std::vector<tSteuteEvent>{kB});
    EXPECT_TRUE(out.faults.empty());
    // A Gap with nothing held reports 0.
    EXPECT_EQ(reader.Gap(), 0u);
}

// Telegrams buried in random noise: every telegram comes out once, in order,
// and nothing else does.
TEST(SteuteTelegramReader, RandomNoiseBetweenTelegrams) {
    // Each of 300 seeds builds 20 telegrams, each behind 0 to 40 noise bytes.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> noiseLen(0, 40);
        std::uniform_int_distribution<std::uint32_t> addr(0, 0xFFFFFF);
        Bytes stream;
        std::vector<tSteuteEvent> sent;
        for (int k = 0; k < 20; ++k) {
            const int n = noiseLen(rng);
            for (int i = 0; i < n; ++i) {
                // Plenty of false starts.
                const int v = byte(rng);
                // About 40 in 256 noise bytes become 0x03 and 30 in 256 become 0x0A, the first two
                // telegram bytes, so partial headers turn up often.
                stream.push_back(v < 40 ? 0x03 : v < 70 ? 0x0A : static_cast<std::uint8_t>(v));
            }
            const tSteuteEvent e{static_cast<std::uint8_t>(byte(rng)), addr(rng)};
            sent.push_back(e);
            stream = stream + telegram(e.address, e.state);
        }
        tSteuteTelegramReader reader;
        const auto out = feed(reader, stream);
        EXPECT_EQ(out.events, sent) << "seed " << seed;
        // At the end the reader may still hold a partial telegram made of noise, but never a whole
        // one.
        EXPECT_LE(reader.Pending(), kSteuteEventSize - 1);
    }
}

// Pure noise: whatever comes out is a telegram that really stood in the
// input, and the reader never holds more than one telegram.
TEST(SteuteTelegramReader, RandomBytesGiveOnlyValidTelegrams) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        Bytes stream(4000);
        for (auto& b : stream) {
            const int v = byte(rng);
            // About 20 in 256 bytes are 0x03, 20 in 256 are 0x0A and 80 in 256 are 0x00, so
            // valid-looking headers and zero padding turn up often.
            b = v < 20 ? 0x03 : v < 40 ? 0x0A : v < 120 ? 0x00 : static_cast<std::uint8_t>(v);
        }
        tSteuteTelegramReader reader;
        std::size_t pushed = 0;
        for (const auto b : stream) {
            const auto r = reader.Push(b);
            ++pushed;
            // Checked after every byte, not only at the end: a held partial never reaches a full
            // telegram's size.
            ASSERT_LT(reader.Pending(), kSteuteEventSize);
            if (r.kind != Kind::Event) continue;
            EXPECT_EQ(CheckSteuteEvent(r.bytes), tSteuteTelegramFault::None);
            ASSERT_GE(pushed, kSteuteEventSize);
            // An event's bytes must be exactly the last twelve bytes pushed, so the reader never
            // builds a telegram from bytes that were not contiguous in the input.
            EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(),
                                   stream.begin() + static_cast<std::ptrdiff_t>(pushed - 12)))
                << "seed " << seed;
        }
    }
}

}  // namespace
}  // namespace quorix
