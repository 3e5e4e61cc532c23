#include "platform/ant/AntFrame.h"

#include <gtest/gtest.h>

#include <random>

namespace quorix {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AntFrame, EncodesSyncLengthIdDataAndXorChecksum) {
    struct Case {
        std::uint8_t id;
        Bytes data;
        Bytes wire;
    };
    const Case cases[] = {
        {0x4A, {0x00}, {0xA4, 0x01, 0x4A, 0x00, 0xEF}},                          // reset
        {0x4D, {0x00, 0x61}, {0xA4, 0x02, 0x4D, 0x00, 0x61, 0x8A}},              // serial request
        {0x42, {0x00, 0x10, 0x01}, {0xA4, 0x03, 0x42, 0x00, 0x10, 0x01, 0xF4}},  // assign
        {0x6F, {}, {0xA4, 0x00, 0x6F, 0xCB}},                                    // empty data
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeAntFrame(c.id, c.data), c.wire) << "id " << int(c.id);
        AntFrameReader reader;
        const auto frames = reader.push(c.wire);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], (AntFrame{c.id, c.data}));
    }
}

TEST(AntFrame, RefusesDataLongerThanAnyMessage) {
    EXPECT_TRUE(encodeAntFrame(0x4E, Bytes(kAntMaxDataLength + 1, 0)).empty());
}

TEST(AntFrameReader, SkipsNoiseAndBrokenFramesAndResynchronises) {
    const Bytes good = encodeAntFrame(0x61, Bytes{0x1A, 0x2B, 0x3C, 0x4D});
    Bytes badChecksum = encodeAntFrame(0x40, Bytes{0, 0x42, 0});
    badChecksum.back() ^= 0x01;
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t checksumErrors;
    };
    Bytes broken = badChecksum;
    broken.insert(broken.end(), good.begin(), good.end());
    Bytes noise{0x00, 0xFF, 0x13};
    noise.insert(noise.end(), good.begin(), good.end());
    // A sync byte followed by an impossible length, then the real frame.
    Bytes longLength{0xA4, 0xF0, 0x00};
    longLength.insert(longLength.end(), good.begin(), good.end());
    // A sync byte whose "frame" swallows the start of the real one and fails
    // its checksum: the real frame inside it must still be found.
    Bytes swallowing{0xA4, 0x05, 0x01};
    swallowing.insert(swallowing.end(), good.begin(), good.end());
    const Case cases[] = {
        {"checksum error", broken, 1},
        {"noise before", noise, 0},
        {"impossible length", longLength, 0},
        {"false sync overlapping", swallowing, 1},
    };
    for (const auto& c : cases) {
        AntFrameReader reader;
        const auto frames = reader.push(c.stream);
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0], (AntFrame{0x61, {0x1A, 0x2B, 0x3C, 0x4D}})) << c.name;
        EXPECT_EQ(reader.checksumErrors(), c.checksumErrors) << c.name;
    }
}

TEST(AntFrameReader, WaitsForTheRestOfASplitFrame) {
    const Bytes wire = encodeAntFrame(0x4E, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8});
    AntFrameReader reader;
    for (std::size_t i = 0; i + 1 < wire.size(); ++i)
        EXPECT_TRUE(reader.push(std::span(&wire[i], 1)).empty()) << "after byte " << i;
    const auto frames = reader.push(std::span(&wire.back(), 1));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// Random streams of frames, noise and corrupted frames, cut into random
// pieces. With no sync byte outside frame starts every intact frame must come
// out, in order, and every corrupted one must be counted and dropped.
TEST(AntFrameReader, RecoversEveryIntactFrameFromRandomStreams) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        auto byteExceptSync = [&] {
            std::uint8_t b;
            do b = static_cast<std::uint8_t>(rng());
            while (b == kAntSync);
            return b;
        };
        Bytes stream;
        std::vector<AntFrame> expected;
        std::size_t corrupted = 0;
        const int items = 5 + static_cast<int>(rng() % 40);
        for (int i = 0; i < items; ++i) {
            const unsigned kind = rng() % 4;
            if (kind == 0) {
                const std::size_t n = rng() % 12;
                for (std::size_t k = 0; k < n; ++k) stream.push_back(byteExceptSync());
                continue;
            }
            AntFrame frame{byteExceptSync(), {}};
            frame.data.resize(rng() % (kAntMaxDataLength + 1));
            for (auto& b : frame.data) b = byteExceptSync();
            Bytes wire = encodeAntFrame(frame.id, frame.data);
            if (kind == 1) {
                // Corrupt one data byte (or the checksum of an empty frame);
                // the broken frame's checksum must not look like a sync.
                const std::size_t at = frame.data.empty() ? wire.size() - 1 : 3 + rng() % frame.data.size();
                std::uint8_t replacement;
                do replacement = byteExceptSync();
                while (replacement == wire[at]);
                wire[at] = replacement;
                if (wire.back() == kAntSync) continue;
                ++corrupted;
            } else {
                expected.push_back(frame);
            }
            stream.insert(stream.end(), wire.begin(), wire.end());
        }
        AntFrameReader reader;
        std::vector<AntFrame> got;
        for (std::size_t pos = 0; pos < stream.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 20, stream.size() - pos);
            for (auto& f : reader.push(std::span(stream).subspan(pos, n))) got.push_back(std::move(f));
            pos += n;
        }
        ASSERT_EQ(got, expected) << "seed " << seed;
        EXPECT_EQ(reader.checksumErrors(), corrupted) << "seed " << seed;
    }
}

// Arbitrary bytes, sync bytes included: whatever comes out must be a frame
// that really occurs in the input, and nothing may crash or grow unbounded.
TEST(AntFrameReader, YieldsOnlyFramesPresentInArbitraryInput) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        Bytes stream(rng() % 2000);
        for (auto& b : stream) b = (rng() % 8 == 0) ? kAntSync : static_cast<std::uint8_t>(rng() % 40);
        AntFrameReader reader;
        for (std::size_t pos = 0; pos < stream.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 64, stream.size() - pos);
            for (const auto& f : reader.push(std::span(stream).subspan(pos, n))) {
                ASSERT_LE(f.data.size(), kAntMaxDataLength);
                const Bytes wire = encodeAntFrame(f.id, f.data);
                ASSERT_NE(std::search(stream.begin(), stream.end(), wire.begin(), wire.end()), stream.end())
                    << "seed " << seed;
            }
            pos += n;
        }
    }
}

}  // namespace
}  // namespace quorix
