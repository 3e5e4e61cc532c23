/*
 * Checks the number-text helpers against the program-wide decimal separator: parsing and
 * formatting measured values, counting decimals, cleaning number text, rounded comparison, hex and
 * BCD byte codes, bits, padding and replacing. WithSeparator sets the separator for one scope and
 * restores the saved settings, so cases run under ',' and '.' without leaking into other tests.
 * The last test compares the parser with ExpectedNumber, an independent statement of the parsing
 * rule, over 5000 pseudo-random texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/ByteCodes.h"
#include "foundation/FormatSettings.h"
#include "foundation/NumberText.h"
#include "foundation/TextFunctions.h"

namespace quorix {
namespace {

// Runs a test body with the program's decimal separator set, restoring it.
class WithSeparator {
  public:
    explicit WithSeparator(char sep) : saved_(formatSettings()) {
        FormatSettings s = saved_;
        s.decimalSeparator = sep;
        setFormatSettings(s);
    }
    ~WithSeparator() { setFormatSettings(saved_); }

  private:
    FormatSettings saved_;
};

struct ParseCase {
    char sep;
    const char* text;
    long double value;
    bool ok;
};

TEST(NumberText, MwStrToFloatWithBothSeparators) {
    // Both '.' and ',' are read as the separator whatever the setting, as "-0.75" under ',' shows;
    // one '+' and one '-' may lead together.
    const ParseCase cases[] = {
        {',', " +012,50 mm", 12.5L, true},
        {',', "-0,75", -0.75L, true},
        {',', "-0.75", -0.75L, true},
        {'.', "-0,75", -0.75L, true},
        {'.', " +012.50 mm", 12.5L, true},
        {'.', "007.5", 7.5L, true},
        {'.', "00.5", 0.5L, true},
        {'.', "0.5", 0.5L, true},
        {'.', "42", 42.0L, true},
        {'.', "-0", 0.0L, true},
        {',', "mm", 0.0L, false},
        {'.', "", 0.0L, false},
        {'.', "1.2.3", 0.0L, false},
        // A sign stands before the number or nowhere: one behind a digit
        // would be glued into another number.
        {'.', "1-2", 0.0L, false},
        {'.', "12.5-", 0.0L, false},
        {'.', "1.5E-3", 0.0L, false},
        {'.', "1.5E+3", 0.0L, false},
        {',', "1,5-3", 0.0L, false},
        {'.', "+-1", -1.0L, true},
        {'.', "-+1", -1.0L, true},
        {'.', "- 12.5 mm", -12.5L, true},
        {'.', "++1", 0.0L, false},
        {'.', "-1-", 0.0L, false},
        // An exponent would lose its "E" and glue its digits to the number.
        {'.', "1.5E3", 0.0L, false},
        {'.', "2e5 mm", 0.0L, false},
        {'.', "12.5 mm E", 12.5L, true},
        {'.', "--", 0.0L, false},
        {'.', ".", 0.0L, false},
        {'.', "no data", 0.0L, false},
    };
    for (const auto& c : cases) {
        WithSeparator sep(c.sep);
        // ok starts as the wrong answer, so the check proves MwStrToFloat writes it on success and
        // on failure alike.
        bool ok = !c.ok;
        EXPECT_EQ(MwStrToFloat(c.text, ok), c.value) << c.sep << " '" << c.text << "'";
        EXPECT_EQ(ok, c.ok) << c.sep << " '" << c.text << "'";
    }
}

struct FormatCase {
    char sep;
    double value;
    bool keepZero;
    const char* text;
};

TEST(NumberText, FloatToMwStrWithBothSeparators) {
    // keepZero appends ".0" to whole numbers (10 gives "10.0"); -999999 gives an empty text; 1e-11
    // comes out as "0" while 1e-10 still shows all ten places.
    const FormatCase cases[] = {
        {'.', 0, true, "0.0"},
        {',', 0, true, "0,0"},
        {'.', -1.5, false, "-1.5"},
        {',', -1.5, false, "-1,5"},
        {'.', 10, false, "10"},
        {'.', 10, true, "10.0"},
        {'.', 1.25, false, "1.25"},
        {'.', 100, false, "100"},
        {'.', -999999, true, ""},
        {'.', 0.1, false, "0.1"},
        {'.', 1e-11, false, "0"},
        {'.', -1e-11, false, "0"},
        {'.', 1234567.12345679, false, "1234567.12345679"},
        {'.', 0.0000000001, false, "0.0000000001"},
        {'.', 1e16, false, "10000000000000000"},
        {'.', 2.5e15, true, "2500000000000000.0"},
    };
    for (const auto& c : cases) {
        WithSeparator sep(c.sep);
        EXPECT_EQ(FloatToMwStr(c.value, c.keepZero), c.text) << c.value;
    }
}

TEST(NumberText, TextTests) {
    WithSeparator sep('.');
    EXPECT_EQ(CountDecimals("12.345"), 3);
    EXPECT_EQ(CountDecimals("12345"), 5);
    EXPECT_EQ(CountDecimals("\u00B5m.5"), 1);  // counted in characters
    // A leading blank, an empty or blank text, an inner blank and an exponent are refused; ','
    // passes even with '.' set.
    const std::pair<const char*, bool> numStrs[] = {{"12.5", true}, {" 12", false}, {"", false},
                                                    {"   ", false}, {"12,5", true}, {"-+1", true},
                                                    {"1 2", false}, {"1e5", false}};
    for (const auto& [text, expected] : numStrs) EXPECT_EQ(IsNumStr(text), expected) << '"' << text << '"';
    // The comma becomes the separator, and the unit and the trailing U+2212 minus are dropped.
    EXPECT_EQ(CleanNumStr(" -12,5 \u00B5m\u2212"), "-12.5");
    EXPECT_EQ(LeadingNumStr("+1,5mm 3"), "+1.5");
    EXPECT_EQ(LeadingNumStr("mm 3"), "");
    EXPECT_EQ(OnlyDigits("a1-2.3\u00B2"), "123");
    EXPECT_EQ(ChangeToDecSep("1,2.3"), "1.2.3");
    // The nested guards unwind in reverse, so at the end the settings are the ones sep saved.
    WithSeparator comma(',');
    std::string bytes = "1.5;2,5";
    // Rewrites in place: the '.' becomes ',' and the ',' already there stays.
    ChangeToDecSepA(bytes);
    EXPECT_EQ(bytes, "1,5;2,5");
    WithSeparator other(';');
    EXPECT_EQ(ChangeToDecSep("1,2.3"), "1,2.3");
}

TEST(NumberText, IsGreaterRounded) {
    struct Case {
        int decimals;
        double a, b;
        bool greater;
    } cases[] = {
        {2, 1.006, 1.0, true}, {2, 1.004, 1.0, false},    {0, 2.5, 2.0, false},  // 2.5 rounds to 2
        {0, 3.5, 3.0, true},   {3, -1.0, -1.0005, false}, {2, 3e9, 1e9, true},
        {6, 5e4, 4e4, true},   {0, 1e300, 1e299, true},  // beyond 32 bits
    };
    // 3.5 rounds to 4 while 2.5 rounds to 2, as with rounding half to even; 3e9 at two decimals is
    // 3e11, well past 32 bits.
    for (const auto& c : cases)
        EXPECT_EQ(IsGreaterRounded(c.decimals, c.a, c.b), c.greater) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(static_cast<double>(PowerOf(2, 10)), 1024.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(PowerOf(10, -2)), 0.01);
}

TEST(ByteCodes, HexAndBcd) {
    EXPECT_EQ(ByteToHexChars(0x7F), "7F");
    EXPECT_EQ(ByteToHexChars(0x0A), "0A");
    // Only upper-case letters count as hex digits: 'f' reads as 0, so "7f" is 0x70, which is 112.
    EXPECT_EQ(HexCharsToByte("7f"), 112);
    EXPECT_EQ(HexCharsToByte("7F"), 127);
    EXPECT_EQ(HexCharsToByte("A"), 0);
    EXPECT_EQ(HexCharsToByte("FFx"), 255);
    EXPECT_EQ(HexCharToByte('G'), 0);
    // A nibble above 9 reads as 9: 0xAF gives 99 and 0x0C gives 9.
    const std::pair<std::uint8_t, std::uint8_t> bcd[] = {{0x42, 42}, {0x99, 99}, {0xAF, 99}, {0x0C, 9}};
    for (const auto& [in, out] : bcd) EXPECT_EQ(BcdToByte(in), out) << int(in);
    const std::pair<std::uint8_t, std::uint8_t> toBcd[] = {
        {42, 0x42}, {0, 0}, {99, 0x99}, {123, 0x93}, {255, 0x95}};
    for (const auto& [in, out] : toBcd) EXPECT_EQ(ByteToBcd(in), out) << int(in);
}

TEST(ByteCodes, IntegersAndBits) {
    // Big-endian and signed: the first byte is the highest, so FF FF FF FE is -2 and 80 00 00 00
    // is the smallest 32-bit value.
    EXPECT_EQ(BytesToLongInt(255, 255, 255, 254), -2);
    EXPECT_EQ(BytesToLongInt(0x12, 0x34, 0x56, 0x78), 0x12345678);
    EXPECT_EQ(BytesToLongInt(0x80, 0, 0, 0), INT32_MIN);
    EXPECT_TRUE(IsBitSet(0x80, 7));
    // Only positions 0 to 7 count; 8 and -1 read false, and setting bit 9 below changes nothing.
    EXPECT_FALSE(IsBitSet(0x100, 8));
    EXPECT_FALSE(IsBitSet(0xFF, -1));
    std::uint8_t b = 0;
    SetBitValue(b, 3, true);
    SetBitValue(b, 9, true);
    EXPECT_EQ(b, 0x08);
    SetBitValue(b, 3, false);
    EXPECT_EQ(b, 0);
}

TEST(TextFunctions, PadAndReplace) {
    EXPECT_EQ(PadLeft(5, "12", U'0'), "00012");
    EXPECT_EQ(PadLeft(1, "12", U'0'), "12");
    EXPECT_EQ(PadLeft(3, "\u00E4", U' '), "  \u00E4");
    EXPECT_EQ(ReplaceAllStr("a-b-c", "-", "+"), "a+b+c");
    EXPECT_EQ(ReplaceAllStr("abc", "", "x"), "abc");
    // A replacement holding the pattern stops after 101 rounds.
    EXPECT_EQ(ReplaceAllStr("a", "a", "aa"), std::string(102, 'a'));
}

// What a measured-value text means, worked out independently of the
// converter: units and blanks around the number are dropped, signs may only
// lead, one separator at most, no exponent; nothing else converts.
std::optional<long double> ExpectedNumber(const std::string& text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isSep = [](char c) { return c == '.' || c == ','; };
    // Refuses an e or E that has a digit or separator before it and a digit or sign after it; i
    // runs from 1 to one short of the end so both neighbours exist, which lets "12.5 mm E" pass.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char before = text[i - 1], after = text[i + 1];
        if ((text[i] == 'e' || text[i] == 'E') && (isDigit(before) || isSep(before)) &&
            (isDigit(after) || after == '+' || after == '-'))
            return std::nullopt;
    }
    int plus = 0, minus = 0;
    bool inBody = false, sepSeen = false, digitSeen = false;
    std::string body;
    // Blanks, units and other letters are skipped; a sign after a digit or separator has been seen
    // refuses the text.
    for (const char c : text) {
        if (c == '+' || c == '-') {
            if (inBody) return std::nullopt;
            ++(c == '+' ? plus : minus);
        } else if (isDigit(c)) {
            inBody = digitSeen = true;
            body += c;
        } else if (isSep(c)) {
            if (sepSeen) return std::nullopt;
            inBody = sepSeen = true;
            body += '.';
        }
    }
    // One '+' and one '-' may both lead, and then the '-' wins: "+-1" is -1, while "++1" and "."
    // are refused.
    if (plus > 1 || minus > 1 || !digitSeen) return std::nullopt;
    const long double magnitude = std::strtold(body.c_str(), nullptr);
    return minus ? -magnitude : magnitude;
}

// Texts made of number characters, units and blanks: every one either
// converts to exactly the number it shows, or is refused with 0.
TEST(NumberText, RandomTextsNeverConvertSilently) {
    WithSeparator sep('.');
    std::uint32_t state = 1;
    const char alphabet[] = "0123456789+-.,e mx\xB5";
    int converted = 0, refused = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        // The top four bits of the linear congruential state give a length of 0 to 15.
        const int length = static_cast<int>((state = state * 1664525u + 1013904223u) >> 28);
        for (int k = 0; k < length; ++k)
            text += alphabet[((state = state * 1664525u + 1013904223u) >> 24) % 19];
        bool ok = !ExpectedNumber(text).has_value();
        const long double v = MwStrToFloat(text, ok);
        if (const auto expected = ExpectedNumber(text)) {
            EXPECT_TRUE(ok) << '"' << text << '"';
            EXPECT_EQ(v, *expected) << '"' << text << '"';
            ++converted;
        } else {
            EXPECT_FALSE(ok) << '"' << text << '"' << " gave " << static_cast<double>(v);
            EXPECT_EQ(v, 0.0L) << '"' << text << '"';
            ++refused;
        }
    }
    // Both kinds of text were made, so both halves of the rule were tried.
    EXPECT_GT(converted, 100);
    EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace quorix
