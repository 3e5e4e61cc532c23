/*
 * Randomised tests that feed many seeded reads into the text and frame readers of a device without
 * a link, and check after every read that the collected state stays within its bounds. Each seed
 * builds its own device through the fixture, so SCOPED_TRACE reports the seed that reproduces a
 * failure. The fixture's device list and poster are cleared at the end of each seed, so one seed's
 * checks never see another seed's messages.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/answers/AnswerReading.h"
#include "engine/answers/ByteFrame.h"
#include "tests/engine/answers/AnswerTestSupport.h"

namespace quorix {
namespace {

// Random reads, biased towards the bytes the readers act on, through the
// whole reading and interpretation of a device. The bounds must hold and the
// queue must only ever end with a complete answer.
class AnswerRandomTest : public ::testing::Test, public test::AnswerFixture {
  protected:
    // Builds a read of 0 to 300 bytes. Each byte comes from `alphabet` when the first draw is
    // below 160 (160 of 256, about 62 percent), and is an arbitrary byte otherwise, so the
    // readers' special characters dominate while stray bytes still appear. `alphabet` must not be
    // empty, because the pick range ends at its size minus one.
    static std::string RandomRead(std::mt19937& rng, std::string_view alphabet) {
        std::uniform_int_distribution<int> len(0, 300);
        std::uniform_int_distribution<int> any(0, 255);
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::string s(static_cast<std::size_t>(len(rng)), '\0');
        for (char& c : s) c = any(rng) < 160 ? alphabet[pick(rng)] : static_cast<char>(any(rng));
        return s;
    }
};

TEST_F(AnswerRandomTest, TextReadsKeepTheBoundsAndCompleteAnswers) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // The three cable descriptions are cycled by seed so that each description's end
        // characters are covered; every fifth seed also gives the device a type name.
        const char* kabel = seed % 3 == 0 ? "Opto" : seed % 3 == 1 ? "Opto Duplex" : "YJ-W3";
        tDevice& d = MakeDevice(kabel);
        d.DeviceType = seed % 5 == 0 ? "Vastigon K7305" : "";
        for (int read = 0; read < 40; ++read) {
            // The action is drawn from every enumerator value from 0 up to and including daSkip,
            // so each read is interpreted under a different current action.
            d.AktAction = static_cast<tDeviceAction>(std::uniform_int_distribution<int>(0, daSkip)(rng));
            TakeTextInput(d, d.LstDeviceIndex, env, RandomRead(rng, "0123456789.+-;\r\n ERRTSVAI_"));
            // The collected text never grows past kMaxCollectedAnswer, and a non-empty queue
            // always ends with a last part rather than a dangling part.
            ASSERT_LE(d.sKomplettAntwort.size(), kMaxCollectedAnswer);
            const auto queued = Queued(d);
            if (!queued.empty()) {
                ASSERT_EQ(queued.back().Param, kAntwortLastPart);
            }
            // The error text may hold no control characters, whatever bytes were read.
            for (char c : d.GetErrorTxt()) ASSERT_GE(static_cast<unsigned char>(c), 0x20);
        }
        devices.clear();
        poster.clear();
    }
}

TEST_F(AnswerRandomTest, FrameReadsKeepTheBufferInBounds) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        tDevice& d = MakeDevice("946TAu");
        for (int read = 0; read < 40; ++read) {
            // The alphabet is built with an explicit length of 8 so that its embedded zero byte is
            // kept; it holds the frame end and escape bytes the collector acts on.
            const std::string bytes = RandomRead(rng, std::string("\xC0\xDB\xDC\xDD\x01\x60\x04\x00", 8));
            TakeFrameInput(d, d.LstDeviceIndex, env,
                           std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            // The length either marks an overlong frame being skipped or lies within
            // 0..kFrameCapacity.
            ASSERT_TRUE(
                d.bKomplettAntwortLen == kFrameOverlong ||
                (d.bKomplettAntwortLen >= 0 && d.bKomplettAntwortLen <= static_cast<int>(kFrameCapacity)));
        }
        // After all 40 reads of a seed, every queued answer is a non-empty text made only of
        // digits, point and minus.
        for (const tAntwort& a : Queued(d)) {
            ASSERT_FALSE(a.Text.empty());
            ASSERT_EQ(a.Text.find_first_not_of("-0123456789."), std::string::npos) << a.Text;
        }
        devices.clear();
    }
}

}  // namespace
}  // namespace quorix
