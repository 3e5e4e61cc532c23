// Random answers through the value-text road: whatever the bytes, nothing
// crashes, and a number is only ever reported together with a value text
// that shows exactly that number.

#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>

#include "engine/valuetext/MwStrFormat.h"
#include "engine/valuetext/ParamValueFormat.h"
#include "engine/valuetext/ValueAnswer.h"
#include "engine/valuetext/ValueScan.h"

namespace quorix {
namespace {

// Valid UTF-8 (the decoder of the code-page layer would have to replace
// nothing).
bool IsUtf8(std::string_view s) {
    // The loop ends only because decodeUtf8 moves pos past each sequence it reads.
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        // A decoded U+FFFD counts as bad only when the bytes at start are not the encoding of
        // U+FFFD itself, so text that really carries that character still passes.
        if (decodeUtf8(s, pos) == U'\uFFFD' && s.substr(start, 3) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

bool IsCleanNumber(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Allows digits, points and a minus only as the first character, so "+1", "1,5" and "-"
        // are all rejected.
        if (!((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0))) return false;
    }
    return text.find_first_of("0123456789") != std::string::npos;
}

std::string RandomAnswer(std::mt19937& rng) {
    // Mostly bytes a gauge might send, sometimes anything.
    static constexpr std::string_view kLikely = "+-.,0123456789 :dmsERR\r;";
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> likely(0, kLikely.size() - 1);
    // Lengths run from 0 to 24, so empty answers occur, and about one byte in four is drawn from
    // all 256 values.
    std::string s(static_cast<std::size_t>(length(rng)), '\0');
    for (char& c : s) c = pick(rng) == 0 ? static_cast<char>(anyByte(rng)) : kLikely[likely(rng)];
    return s;
}

rDeviceDescr RandomDescr(std::mt19937& rng) {
    std::uniform_int_distribution<int> small(-2, 12);
    std::uniform_int_distribution<int> mode(0, 7);
    std::uniform_int_distribution<int> anyByte(0, 255);
    rDeviceDescr d;
    // Counts from -2 to 12 test negative and large separator counts; each separator character is a
    // blank two times in three.
    d.AntwortSepCnt = small(rng);
    for (char& c : d.AntwortSepChars) c = static_cast<char>(anyByte(rng) % 3 == 0 ? anyByte(rng) : ' ');
    for (tScanRule& r : d.AntwortScan)
        r = {static_cast<std::uint8_t>(mode(rng)), small(rng), small(rng), small(rng)};
    d.AntwortPlausPos = small(rng);
    d.AntwortPlausLen = small(rng);
    d.AntwortPlausStr = std::string(static_cast<std::size_t>(anyByte(rng) % 3), '1');
    d.KabelKennung = anyByte(rng) % 2 ? "Opto" : "Opto Duplex";
    d.AntwortEndChars = "\r";
    return d;
}

TEST(ValueTextFuzz, RandomAnswersNeverGiveANumberWithoutItsText) {
    // 200 fixed seeds times 200 cases give 40,000 repeatable runs; the trace names the seed and
    // case of a failure.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 200; ++i) {
            const rDeviceDescr descr = RandomDescr(rng);
            const std::string answer = RandomAnswer(rng);
            const bool rivulan = (rng() & 1) != 0;
            // About one case in four uses the K7305 type, which makes angle answers possible.
            const std::string_view type = (rng() & 3) == 0 ? kDeviceTypeK7305 : std::string_view("x");
            const std::string cleaned = CleanAntwort(answer, descr, {type, rivulan});
            (void)AntwortPlausibel(cleaned, descr);
            // Half the time the raw answer is scanned, so ScanValueText also sees text
            // CleanAntwort never touched.
            const tScannedValue v = ScanValueText(descr, type, rng() & 1 ? cleaned : answer);
            SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << i);
            ASSERT_TRUE(IsUtf8(v.Text));
            if (!v.Ok) {
                // A failed scan must not carry a number over from anywhere.
                ASSERT_EQ(v.Value, 0.0);
                continue;
            }
            ASSERT_FALSE(v.IsAngle);
            ASSERT_FALSE(v.NoData);
            ASSERT_TRUE(IsCleanNumber(v.Text)) << v.Text;
            double shown = 0.0;
            std::from_chars(v.Text.data(), v.Text.data() + v.Text.size(), shown);
            // Exact equality: the shown text must parse to exactly the reported value, not just
            // close to it.
            ASSERT_EQ(shown, v.Value) << v.Text;
        }
    }
}

TEST(ValueTextFuzz, MakeMwStrGivesANumberOrTheTrimmedText) {
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string in = RandomAnswer(rng);
        for (const char sep : {'.', ','}) {
            const std::string out = MakeMwStr(in, sep);
            // Any output that differs from the trimmed input must consist only of signs, digits
            // and separators, with no decimal separator other than the one asked for.
            if (out != TrimMwStr(in)) {
                ASSERT_EQ(out.find_first_not_of("+-.,0123456789"), std::string::npos) << in;
                ASSERT_EQ(out.find(sep == '.' ? ',' : '.'), std::string::npos) << in;
            }
        }
    }
}

TEST(ValueTextFuzz, UnreadableParameterValuesAreNeverSent) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> small(-3, 20);
    for (int i = 0; i < 20000; ++i) {
        const std::string in = RandomAnswer(rng);
        const rFormat f{small(rng), small(rng), (rng() & 1) != 0, 100.0, -100.0};
        tParamDevice device;
        device.Kind = (rng() & 1) ? itANT_ : itRS232;
        device.TypeID = static_cast<std::uint8_t>(rng() % 10);
        device.Format.Decimals = small(rng);
        device.Format.DecSep = (rng() & 1) ? ',' : '.';
        device.Rivulan = (rng() & 3) == 0;
        bool readable = false;
        (void)ValueTextToNumber(in, readable);
        const tFormattedValue sent = FormatValueString(true, in, f, device, (rng() & 1) ? ',' : '.');
        if (!sent.Ok) {
            ASSERT_EQ(sent.Text, "") << in;
        }
        // Cutting decimals must not make garbage readable.
        if (!readable) {
            ASSERT_FALSE(sent.Ok) << in;
        }
        (void)FormatNumEdit(f, device);
    }
}

}  // namespace
}  // namespace quorix
