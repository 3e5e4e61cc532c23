// Randomised input where outside bytes enter the library: configuration text
// from the probe's flash, identification frames and sample packets. Each run
// is reproducible from its seed.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "probelib/ProbeConfigText.h"
#include "probelib/ProbeFlash.h"
#include "probelib/ProbeIdentification.h"
#include "probelib/ProbeIni.h"
#include "tests/probelib/ProbeFixture.h"

namespace quorix {
namespace {

// Text made mostly of the characters the INI reader reacts to.
std::string randomIniText(std::mt19937& rng, std::size_t maxSize) {
    // The letters cover the section and key names the readers look for, so random runs often form
    // real headers and keys.
    static const std::string alphabet =
        "[]=:;#\"\\ \t\r\n,.-+eE0123456789abcRange_1PolynomialGeometrySerialNo";
    std::uniform_int_distribution<std::size_t> size(0, maxSize);
    // Each step picks one of three things: 0–1 appends a whole fragment (20%), 2–8 one alphabet
    // character (70%), and 9 any byte, zero and high bytes included (10%).
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    static const char* fragments[] = {
        "[Range_1]\n", "Polynomial=", "[Geometry]\n", "SerialNo=", "[ProbeSystem]\n",
        "Version=",    "DigitsToMM=", "\"",           "1e308,",    "-0.5, ",
        "\n"};
    std::string text;
    const std::size_t n = size(rng);
    // The loop stops once the length reaches n, so a fragment can overshoot n by a few characters.
    while (text.size() < n) {
        int what = pick(rng);
        if (what < 2)
            text += fragments[static_cast<std::size_t>(byte(rng)) % std::size(fragments)];
        else if (what < 9)
            text += alphabet[letter(rng)];
        else
            text += static_cast<char>(byte(rng));
    }
    return text;
}

TEST(ProbeFuzz, ConfigurationTextReaders) {
    for (unsigned seed = 0; seed < 3000; ++seed) {
        std::mt19937 rng(seed);
        // Every tenth seed gets up to 3000 characters, which is enough for lines past the
        // 511-character split; the other seeds stay at 300 or fewer.
        const std::string text = randomIniText(rng, seed % 10 == 0 ? 3000 : 300);
        for (std::size_t capacity : {0u, 1u, 12u, 64u, 256u}) {
            std::string value = readProbeIniValue(text, "Range_1", "Polynomial", capacity, "default");
            // The result must leave room for the terminator, so it is shorter than capacity and
            // empty when capacity is 0 or 1.
            EXPECT_LT(value.size(), std::max<std::size_t>(capacity, 1)) << "seed " << seed;
        }
        // The result is not checked; the call only has to return on any input.
        readProbePolynomial(text);
        if (auto serial = readProbeSerialNo(text)) {
            EXPECT_FALSE(serial->empty());
            EXPECT_LE(serial->size(), 11u);
            // Matches the serial-number rules: not empty, at most 11 characters, and only digits,
            // '-', '/' and '_'.
            EXPECT_EQ(serial->find_first_not_of("0123456789-/_"), std::string::npos) << "seed " << seed;
        }
        EXPECT_GE(readProbeSystemVersion(text), 0);
        if (auto digits = readProbeDigitsToMm(text)) {
            EXPECT_GT(*digits, 0) << "seed " << seed;
        }
    }
}

TEST(ProbeFuzz, IdentificationFrames) {
    for (unsigned seed = 0; seed < 3000; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        std::array<std::uint8_t, 32> frame{};
        for (auto& b : frame) b = static_cast<std::uint8_t>(byte(rng));
        // Even seeds copy the expected prefix into bytes 3 to 12 and fill bytes 13 to 31 from
        // digits, dots, blanks, dashes and a few letters, so the version-number parsing path is
        // reached; odd seeds stay fully random.
        if (seed % 2 == 0) {
            const std::string prefix = "Zorv GmbH ";
            std::copy(prefix.begin(), prefix.end(), frame.begin() + 3);
            for (std::size_t i = 13; i < 32; ++i)
                frame[i] = static_cast<std::uint8_t>("0123456789. -xyz"[byte(rng) % 16]);
        }
        auto id = parseProbeIdentification(frame);
        EXPECT_LE(id.text.size(), 29u);
        // The same packing as in the frame test: type shifted left by 12, the major byte's low
        // nibble shifted left by 8, then the minor byte, cut to 16 bits.
        EXPECT_EQ(id.protocolWord, ((frame[0] << 12) | ((frame[1] & 15) << 8) | frame[2]) & 0xFFFF);
    }
}

// A probe whose flash, identification and packets are random: every call
// must give one of its documented codes and never write past the buffer.
class ProbeFuzzLibrary : public ProbeLibraryTest {};

TEST_F(ProbeFuzzLibrary, HostileProbe) {
    // Codes allowed from the two block readers; open and pollData have their own allowed sets
    // below.
    const std::set<int> blockCodes = {QZV_OK, QZV_ERR_FAILED, QZV_ERR_SHORT_ANSWER, QZV_ERR_TRANSFER,
                                      QZV_ERR_CRC};
    for (unsigned seed = 0; seed < 150; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> percent(0, 99);
        // Each seed starts from an empty bus and a freed library, so earlier probes leave no state
        // behind.
        bus.unplugAll();
        library().free();
        auto probe = std::make_shared<SimProbe>("1");
        probe->setFreeRunning(true);
        // Block headers with random lengths and CRCs, or valid texts with noise.
        auto text = randomIniText(rng, 600);
        // Half the seeds store noisy text through the normal path; the others write only a header
        // with the block tag and eight random bytes straight to flash.
        if (percent(rng) < 50) {
            probe->storeConfigText(withZero(text));
        } else {
            std::vector<std::uint8_t> header = {'C', 'O', 'N', 'F'};
            for (int i = 0; i < 8; ++i) header.push_back(static_cast<std::uint8_t>(byte(rng)));
            if (percent(rng) < 50) header[7] = 0;  // lengths a block could hold
            probe->writeFlash(kConfigHeaderAddress, header);
        }
        if (percent(rng) < 50) {
            probe->storeCorrectionText(withZero(randomIniText(rng, 200)));
        } else {
            std::vector<std::uint8_t> header = {'C', 'O', 'R', 'R'};
            for (int i = 0; i < 8; ++i) header.push_back(static_cast<std::uint8_t>(byte(rng)));
            probe->writeFlash(kCorrectionBlockAddress, header);
        }
        SimProbe::Faults faults;
        if (percent(rng) < 20) {
            // One seed in five replaces the identification frame with 0 to 39 random bytes, with
            // the first byte set to 1 when there is one.
            std::vector<std::uint8_t> frame(static_cast<std::size_t>(byte(rng) % 40));
            for (auto& b : frame) b = static_cast<std::uint8_t>(byte(rng));
            if (!frame.empty()) frame[0] = 1;
            faults.identFrame = frame;
        }
        faults.interruptErrors = percent(rng) < 10 ? 1 : 0;
        probe->setFaults(faults);
        bus.plug(probe, 1, {1});
        initialize();
        Record r = record(0);
        // Masking the random byte with QZV_FLAG_LINEAR sets either that one flag or no flag.
        int rc = library().open(r.data(), static_cast<std::uint32_t>(byte(rng)) & QZV_FLAG_LINEAR);
        ASSERT_TRUE(rc == QZV_OK || rc == QZV_ERR_FAILED || rc == QZV_ERR_SHORT_ANSWER ||
                    rc == QZV_ERR_PROTOCOL)
            << "seed " << seed << " rc " << rc;
        // After a failed open there is nothing to read or close.
        if (rc != QZV_OK) continue;
        const qzvHandle h = qzvRecordHandle(r.data());
        // The 16 bytes of 0x55 past 8192 act as a canary. The byte check from 8180 on, together
        // with the second reader's length of at most 8180, shows that neither block reader wrote
        // past 8180 bytes.
        std::vector<char> buffer(8192 + 16, '\x55');
        std::int32_t length = -1;
        rc = library().getConfigData(h, buffer.data(), &length);
        EXPECT_TRUE(blockCodes.count(rc)) << "seed " << seed << " rc " << rc;
        rc = library().getCorrectionData(h, buffer.data(), &length);
        EXPECT_TRUE(blockCodes.count(rc)) << "seed " << seed << " rc " << rc;
        EXPECT_LE(length, 8180);
        for (std::size_t i = 8180; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x55') << "seed " << seed;

        // Random packets: any length, any sequence numbers.
        probe->setFreeRunning(false);
        for (int p = 0; p < 5; ++p) {
            // With free-running off, only these queued packets arrive, each 0 to 69 bytes long.
            std::vector<std::uint8_t> packet(static_cast<std::size_t>(byte(rng) % 70));
            for (auto& b : packet) b = static_cast<std::uint8_t>(byte(rng));
            probe->queuePacket(packet);
            std::array<double, 2> values{};
            rc = library().pollData(1, &h, values.data());
            // A malformed packet may produce a transfer error at worst, never any other code.
            EXPECT_TRUE(rc == QZV_OK || rc == QZV_ERR_TRANSFER) << "seed " << seed;
        }
        EXPECT_EQ(library().close(r.data()), QZV_OK);
    }
}

TEST_F(ProbeFuzzLibrary, RandomPacketsWhileStreaming) {
    // Both probes sit on controller 1, on ports 1 and 2.
    auto probe = plugProbe("1");
    auto second = plugProbe("2", 1, {2});
    ASSERT_EQ(initialize(), 2);
    Record a = openProbe(0);
    Record b = openProbe(1);
    probe->setFreeRunning(false);
    second->setFreeRunning(false);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // 400 packets of 0 to 64 bytes go out in turn: even p to the second probe and odd p to the
    // first, 200 each.
    for (int p = 0; p < 400; ++p) {
        std::vector<std::uint8_t> packet(static_cast<std::size_t>(byte(rng) % 65));
        for (auto& x : packet) x = static_cast<std::uint8_t>(byte(rng));
        (p % 2 ? probe : second)->queuePacket(packet);
    }
    std::atomic<int> rows{0};
    qzvHandle h[2] = {qzvRecordHandle(a.data()), qzvRecordHandle(b.data())};
    // The callback counts rows into the atomic passed as the user pointer. The count is not
    // asserted; the test only checks that polling and unregistering get through the noise.
    ASSERT_EQ(library().registerDataCallback(
                  [](const double*, void* user) { ++*static_cast<std::atomic<int>*>(user); }, 2, h, &rows),
              QZV_OK);
    // Room for two values per handle, as in the single-probe polls above.
    std::array<double, 4> values{};
    for (int i = 0; i < 50; ++i) library().pollData(2, h, values.data());
    EXPECT_EQ(library().unregisterDataCallback(), QZV_OK);
}

}  // namespace
}  // namespace quorix
