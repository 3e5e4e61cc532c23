/*
 * Checks the parsers that turn a probe's INI-style configuration text into values, plus the CRC-32
 * routine and the decoding of the 32-byte identification frame. readProbeIniValue is driven by a
 * table of cases. The typed readers (polynomial, serial number, system version, digits-to-mm) are
 * each tested on small texts with the section and key they expect. The expected results set the
 * parsers' limits: values are cut to the caller's capacity, lines are split after 511 characters,
 * reading stops at a zero byte, and numbers are read the same way in any process locale.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <string>

#include "probelib/Crc32.h"
#include "probelib/ProbeConfigText.h"
#include "probelib/ProbeIdentification.h"
#include "probelib/ProbeIni.h"

namespace quorix {
namespace {

// One table row: the INI text, the section and key to look up, the capacity passed to the reader
// (counting the terminating zero) and the expected string; name becomes the test's suffix.
struct IniCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::size_t capacity;
    const char* expected;
};

class ProbeIniReader : public ::testing::TestWithParam<IniCase> {};

TEST_P(ProbeIniReader, ReadsTheValue) {
    const auto& c = GetParam();
    // "dflt" is the default for every case, so a case expecting "dflt" asserts that the key was
    // not found; the capacity cuts the default too.
    EXPECT_EQ(readProbeIniValue(c.text, c.section, c.key, c.capacity, "dflt"), c.expected);
}

// 600 characters exceed one 511-character line, so the rest reads as a new line that starts with
// 89 x's; its key becomes x...k rather than k.
const std::string kLong(600, 'x');

// Worked limits in the table: capacity 12 leaves 11 characters plus the terminator, and capacity 3
// cuts "dflt" to "df". The zero-byte case passes an explicit length of 18 (17 characters plus the
// literal's own zero) so the embedded zero survives, and section B after it is never seen.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeIniReader,
    ::testing::Values(
        IniCase{"plain", "[A]\nk=v\n", "A", "k", 256, "v"},
        IniCase{"section_and_key_ignore_case", "[range_1]\nPOLYNOMIAL=1\n", "Range_1", "Polynomial", 256,
                "1"},
        IniCase{"blanks_around_separator", "[A]\n  k  =   v w  \n", "A", "k", 256, "v w"},
        IniCase{"colon_when_no_equals", "[A]\nk: v\n", "A", "k", 256, "v"},
        IniCase{"equals_wins_over_colon", "[A]\nk:x=v\n", "A", "k:x", 256, "v"},
        IniCase{"comment_after_value", "[A]\nk=1, 2 ; note\n", "A", "k", 256, "1, 2"},
        IniCase{"hash_comment", "[A]\nk=1#2\n", "A", "k", 256, "1"},
        IniCase{"comment_inside_quotes_kept", "[A]\nk=\"a;b\" ; c\n", "A", "k", 256, "a;b"},
        IniCase{"quoted_value", "[A]\nk=\"12-34\"\n", "A", "k", 256, "12-34"},
        IniCase{"escaped_quotes", "[A]\nk=\"a\\\"b\"\"c\"\n", "A", "k", 256, "a\"b\"c"},
        IniCase{"crlf_lines", "[A]\r\nk=v\r\n", "A", "k", 256, "v"},
        IniCase{"comment_lines_skipped", "[A]\n;k=1\n#k=2\nk=3\n", "A", "k", 256, "3"},
        IniCase{"lines_without_separator_skipped", "[A]\nk\nk=4\n", "A", "k", 256, "4"},
        IniCase{"key_in_next_section_not_found", "[A]\nx=1\n[B]\nk=2\n", "A", "k", 256, "dflt"},
        IniCase{"section_name_length_must_match", "[AB]\nk=1\n", "A", "k", 256, "dflt"},
        IniCase{"section_with_leading_blanks", "  [A]\nk=1\n", "A", "k", 256, "1"},
        IniCase{"missing_section", "k=1\n", "A", "k", 256, "dflt"},
        IniCase{"key_name_length_must_match", "[A]\nkk=1\n", "A", "k", 256, "dflt"},
        IniCase{"cut_to_capacity", "[A]\nk=123456789012345\n", "A", "k", 12, "12345678901"},
        IniCase{"default_cut_too", "", "A", "k", 3, "df"},
        IniCase{"stops_at_zero_byte", std::string("[A]\nk=1\n\0[B]\nk=2\n", 18), "B", "k", 256, "dflt"},
        IniCase{"long_line_splits", "[A]\n" + kLong + "k=5\n", "A", "k", 256, "dflt"},
        IniCase{"after_511_chars_a_new_line", "[A]\n" + std::string(511, ' ') + "k=6\n", "A", "k", 256, "6"},
        IniCase{"empty_value", "[A]\nk=\n", "A", "k", 256, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProbePolynomial, ReadsFourNumbersWithBlanksAndComment) {
    auto c = readProbePolynomial("[Range_1]\nPolynomial = 0.5, -1e-3,  +2 ,3 ; fitted\n");
    // A blank before a comma ends the list the way the C scanner would.
    EXPECT_FALSE(c.has_value());
    // With the blank removed, all four numbers parse; "+2" reads as 2 and the trailing comment is
    // dropped.
    c = readProbePolynomial("[Range_1]\nPolynomial = 0.5, -1e-3,  +2,3 ; fitted\n");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, (ProbePolynomial{0.5, -1e-3, 2, 3}));
}

TEST(ProbePolynomial, RefusesIncompleteLists) {
    // Fewer than four numbers, a trailing or doubled comma, non-numbers, an empty value and
    // semicolons are all refused; a semicolon starts a comment, which leaves just "1". The next
    // line shows that only section Range_1 is read.
    for (const char* value : {"1,2,3", "1,2,3,", "a,b,c,d", "", "1;2;3;4", "1,,2,3"}) {
        EXPECT_FALSE(readProbePolynomial(std::string("[Range_1]\nPolynomial=") + value + "\n")) << value;
    }
    EXPECT_FALSE(readProbePolynomial("[Range_2]\nPolynomial=1,2,3,4\n"));
}

TEST(ProbePolynomial, IgnoresTheProcessLocale) {
    // A locale with a decimal comma must not change how "0.002" reads.
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Parsing runs while the decimal-comma locale is active. The locale is reset before the
    // assertions so that a failure cannot leave it set; if setlocale returns null, the text is
    // read under the default locale.
    auto c = readProbePolynomial("[Range_1]\nPolynomial=0,0.002,0,0\n");
    if (set) std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ((*c)[1], 0.002);
}

TEST(ProbeSerialNo, AcceptsOnlyItsCharacters) {
    struct Case {
        const char* value;
        const char* expected;  // null: refused
    } cases[] = {{"12-34/56_7", "12-34/56_7"},
                 {"\"0815\"", "0815"},
                 {"12345678901234", "12345678901"},
                 {"12a4", nullptr},
                 {"", nullptr},
                 {"12 34", nullptr}};
    for (const auto& c : cases) {
        // Quotes are stripped and the value is cut to 11 characters, so the 14-digit serial keeps
        // its first 11. Any character other than a digit, '-', '/' or '_', a blank included,
        // refuses the whole value, and so does an empty value.
        auto serial = readProbeSerialNo(std::string("[Geometry]\nSerialNo=") + c.value + "\n");
        if (c.expected)
            EXPECT_EQ(serial.value_or("<none>"), c.expected) << c.value;
        else
            EXPECT_FALSE(serial) << c.value;
    }
}

TEST(ProbeSystemKeys, VersionAndDigitsToMm) {
    EXPECT_EQ(readProbeSystemVersion("[ProbeSystem]\nVersion=2\n"), 2);
    // Leading digits count and the rest is ignored; a non-number or a missing key gives 0, and an
    // overflowing number saturates at the 32-bit maximum.
    EXPECT_EQ(readProbeSystemVersion("[ProbeSystem]\nVersion=12b\n"), 12);
    EXPECT_EQ(readProbeSystemVersion("[ProbeSystem]\nVersion=x\n"), 0);
    EXPECT_EQ(readProbeSystemVersion(""), 0);
    EXPECT_EQ(readProbeSystemVersion("[ProbeSystem]\nVersion=99999999999999\n"), 2147483647);
    // 434782.59375 is the nearest single-precision float to 434782.6, so the result passes through
    // float; text after the number is ignored.
    EXPECT_EQ(readProbeDigitsToMm("[ProbeSystem]\nDigitsToMM=434782.6\n"), 434782.59375);
    EXPECT_EQ(readProbeDigitsToMm("[ProbeSystem]\nDigitsToMM=1000 counts\n"), 1000.0);
    // Zero, negatives, non-numbers, values beyond float range such as 1e300, NaN, infinity and an
    // empty value are all refused.
    for (const char* bad : {"0", "-5", "abc", "1e300", "nan", "inf", ""})
        EXPECT_FALSE(readProbeDigitsToMm(std::string("[ProbeSystem]\nDigitsToMM=") + bad + "\n")) << bad;
}

TEST(ProbeCrc32, StandardCheckValue) {
    const std::string text = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value for these nine digits; an empty span gives 0.
    EXPECT_EQ(crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
}

// Puts the type and version bytes at offsets 0 to 2 and up to 29 text bytes from offset 3, leaving
// the rest zero; 29 characters leave no terminator inside the frame.
std::array<std::uint8_t, 32> identFrame(std::uint8_t type, std::uint8_t major, std::uint8_t minor,
                                        std::string text) {
    std::array<std::uint8_t, 32> frame{type, major, minor};
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 29), frame.begin() + 3);
    return frame;
}

TEST(ProbeIdentificationFrame, ProtocolAndFirmwareWords) {
    struct Case {
        std::array<std::uint8_t, 32> frame;
        std::uint16_t protocol;
        std::uint16_t firmware;
        const char* text;
    } cases[] = {
        {identFrame(1, 1, 0, "Zorv GmbH LP10 1.2.3"), 0x1100, 0x1203, "Zorv GmbH LP10 1.2.3"},
        {identFrame(1, 0, 5, "Zorv GmbH LP10 0.0.7"), 0x1005, 0x0007, "Zorv GmbH LP10 0.0.7"},
        {identFrame(1, 1, 2, "Zorv GmbH LP10 1.2"), 0x1102, 0, "Zorv GmbH LP10 1.2"},
        {identFrame(1, 1, 2, "Other GmbH LP10 1.2.3"), 0x1102, 0, "Other GmbH LP10 1.2.3"},
        {identFrame(1, 1, 0, "Zorv GmbH LP10 2.31.300"), 0x1100, 0x2F2C, "Zorv GmbH LP10 2.31.300"},
        {identFrame(1, 1, 0, std::string(29, 'Z')), 0x1100, 0, "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"},
    };
    // The protocol word packs the type into the top nibble, then the major byte's low nibble, then
    // the minor byte, so 1,1,0 gives 0x1100. The firmware word packs the text's three dotted
    // numbers the same way: 1.2.3 gives 0x1203, and 2.31.300 keeps 31 & 15 = 0xF and 300 & 0xFF =
    // 0x2C for 0x2F2C. Only two numbers, or different leading words, give 0.
    for (const auto& c : cases) {
        auto id = parseProbeIdentification(c.frame);
        EXPECT_EQ(id.protocolWord, c.protocol) << c.text;
        EXPECT_EQ(id.firmwareWord, c.firmware) << c.text;
        EXPECT_EQ(id.text, c.text);
    }
}

}  // namespace
}  // namespace quorix
