/*
 * Tests the parameter-level formatting, which works on a plain device description instead of a
 * live device. The builders below give a wired gauge with a chosen separator, the K7305 amplifier,
 * a roughness tester, and a radio gauge by type, decimals, unit and touch flag. Each table row
 * thereby picks the branch the formatting takes. One table lays values out for display or for
 * sending, one derives the masks and limits of a numeric edit, and one reads a layout back from a
 * gauge text. The last test ties detection and formatting together: a detected layout must
 * reproduce the gauge's own text.
 */
#include "engine/valuetext/ParamValueFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/valuetext/ValueScan.h"
#include "tests/support/CaseName.h"

namespace quorix {
namespace {

// Arguments follow rFormat's order; max and min default to 0. Digits is the whole text width, sign
// and separator included: detection reads "+012.345" as 8 digits with 3 decimals and a sign.
rFormat Fmt(int digits, int decimals, bool sign, double max = 0.0, double min = 0.0) {
    return {digits, decimals, sign, max, min};
}

// gaugeSep is the separator the gauge expects in sent texts. '\0' stands for a gauge that never
// reported one, and sending then uses a point.
tParamDevice Wired(char gaugeSep = '.') {
    tParamDevice d;
    d.Kind = itFTD2USB;
    d.DeviceType = "Tremosal 57HKR";
    d.Format.DecSep = gaugeSep;
    return d;
}

tParamDevice Amplifier(char gaugeSep = '.') {
    tParamDevice d = Wired(gaugeSep);
    d.DeviceType = kDeviceTypeK7305;
    return d;
}

// Sets both the roughness type name and the Rivulan flag, so this device is marked as a roughness
// tester.
tParamDevice Roughness() {
    tParamDevice d = Wired();
    d.DeviceType = "Rivulan H 520";
    d.Rivulan = true;
    return d;
}

// Radio gauges take their width from TypeID, unit and touch flag rather than from rFormat, as the
// rows show. Type 1 in mm with three decimals clamps at 999.999, type 4 in inch shows two integer
// digits, and type 6 in inch clamps at 399.9999. The touch group adds an integer digit, and type 9
// is not clamped.
tParamDevice Radio(std::uint8_t type, int decimals, tValUnit unit = vuMm, bool touch = false) {
    tParamDevice d;
    d.Kind = itANT_;
    d.TypeID = type;
    d.Is34843485 = touch;
    d.Format.Decimals = decimals;
    d.Format.ValUnit = unit;
    return d;
}

struct FormatCase {
    const char* what;
    bool forSend;
    std::string value;
    rFormat format;
    tParamDevice device;
    // The program's decimal separator, kept apart from the gauge's own separator in
    // device.Format.DecSep.
    char programSep;
    std::string text;
};

class FormatValueStringTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatValueStringTest, LaysOutTheValue) {
    const FormatCase& c = GetParam();
    const tFormattedValue r = FormatValueString(c.forSend, c.value, c.format, c.device, c.programSep);
    EXPECT_TRUE(r.Ok) << c.what;
    EXPECT_EQ(r.Text, c.text) << c.what;
}

// Sending pads with zeros to the full width and uses the gauge's separator whatever the program's
// is. Display drops the padding, keeps the sign and uses the program's separator. A value past the
// layout becomes all nines, as 123.456 in a 5-wide, 2-decimal layout gives 99.99. Extra decimals
// are cut. A minus is shown even when the layout has no sign. A width too small to hold nines,
// such as 2 with one decimal and a sign, leaves the value as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatValueStringTest,
    testing::Values(
        // Gauges that follow their layout.
        FormatCase{"send: cut, padded, signed", true, "12.3456", Fmt(8, 3, true), Wired(), '.', "+012.345"},
        FormatCase{"send with program comma", true, "12.3456", Fmt(8, 3, true), Wired(), ',', "+012.345"},
        FormatCase{"send to a comma gauge", true, "12.3456", Fmt(8, 3, true), Wired(','), '.', "+012,345"},
        FormatCase{"send to a comma gauge, program comma", true, "12,3456", Fmt(8, 3, true), Wired(','), ',',
                   "+012,345"},
        FormatCase{"send to a gauge that never named its separator", true, "12.3456", Fmt(8, 3, true),
                   Wired('\0'), ',', "+012.345"},
        FormatCase{"display, program point", false, "12.3456", Fmt(8, 3, true), Wired(','), '.', "+12.345"},
        FormatCase{"display, program comma", false, "12.3456", Fmt(8, 3, true), Wired(), ',', "+12,345"},
        FormatCase{"beyond the nines", false, "123.456", Fmt(5, 2, false), Wired(), '.', "99.99"},
        FormatCase{"beyond the nines, sent", true, "123.456", Fmt(5, 2, false), Wired(), '.', "99.99"},
        FormatCase{"negative, sent", true, "-1.5", Fmt(8, 3, true), Wired(), '.', "-001.500"},
        FormatCase{"negative without sign in the layout", false, "-3,14159", Fmt(6, 2, false), Wired(), '.',
                   "-3.14"},
        FormatCase{"cut, not rounded", false, "0.999", Fmt(6, 2, false), Wired(), '.', "0.99"},
        FormatCase{"no decimals", true, "42.9", Fmt(4, 0, false), Wired(), '.', "0042"},
        FormatCase{"layout too small for any nines", false, "7.5", Fmt(2, 1, true), Wired(), '.', "+7.5"},
        // The amplifier: clamped to its maximum, never a plus sign.
        FormatCase{"amplifier clamp", false, "123.456", Fmt(8, 2, true, 50.0), Amplifier(), '.', "50.00"},
        FormatCase{"amplifier negative", false, "-12.5", Fmt(8, 2, true, 50.0), Amplifier(), '.', "-12.50"},
        FormatCase{"amplifier sent with comma", true, "12.5", Fmt(8, 2, true, 50.0), Amplifier(','), '.',
                   "12,50"},
        // Roughness testers: plain number, one zero kept.
        FormatCase{"roughness", false, "0.123456789", Fmt(12, 6, false), Roughness(), '.', "0.123456"},
        FormatCase{"roughness whole", true, "12", Fmt(12, 6, false), Roughness(), ',', "12.0"},
        FormatCase{"roughness display comma", false, "12", Fmt(12, 6, false), Roughness(), ',', "12,0"},
        FormatCase{"roughness clamp", false, "12345678", Fmt(12, 6, false), Roughness(), '.',
                   "999999.999999"},
        // Radio gauges: their own decimals, always signed and padded, no
        // separator conversion.
        FormatCase{"radio mm", false, "12.3456", Fmt(0, 0, false), Radio(1, 3), '.', "+012.345"},
        FormatCase{"radio mm program comma", true, "12.3456", Fmt(0, 0, false), Radio(1, 3), ',', "+012,345"},
        FormatCase{"radio clamp", false, "1234.5", Fmt(0, 0, false), Radio(1, 3), '.', "+999.999"},
        FormatCase{"radio negative", false, "-0.5", Fmt(0, 0, false), Radio(1, 3), '.', "-000.500"},
        FormatCase{"radio type 6", false, "1234.5", Fmt(0, 0, false), Radio(6, 2), '.', "+1234.50"},
        FormatCase{"radio inch type 4", false, "1.23456", Fmt(0, 0, false), Radio(4, 4, vuInch), '.',
                   "+01.2345"},
        FormatCase{"radio inch type 6 clamp", false, "500", Fmt(0, 0, false), Radio(6, 4, vuInch), '.',
                   "+399.9999"},
        FormatCase{"radio touch group", false, "12.5", Fmt(0, 0, false), Radio(1, 3, vuMm, true), '.',
                   "+0012.500"},
        FormatCase{"radio type 9 unclamped", false, "1234.5", Fmt(0, 0, false), Radio(9, 3), '.',
                   "+1234.500"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return "case" + std::to_string(info.index); });

// Each unreadable text is tried with both program separators on a wired and a radio gauge, so no
// branch of sending can turn it into a zero. A caller that checks only the text still sends
// nothing.
TEST(FormatValueString, UnreadableValueIsNeverSentAsZero) {
    for (const char* value : {"", "abc", "1.2.3", "-", "-.--"}) {
        for (const char sep : {'.', ','}) {
            const tFormattedValue sent = FormatValueString(true, value, Fmt(8, 3, true), Wired(), sep);
            EXPECT_FALSE(sent.Ok) << value;
            EXPECT_EQ(sent.Text, "") << value;
            const tFormattedValue radio = FormatValueString(true, value, Fmt(0, 0, false), Radio(1, 3), sep);
            EXPECT_FALSE(radio.Ok) << value;
            EXPECT_EQ(radio.Text, "") << value;
        }
        // Shown, it reads as a zero of the layout, still marked unreadable.
        const tFormattedValue shown = FormatValueString(false, value, Fmt(8, 3, true), Wired(), ',');
        EXPECT_FALSE(shown.Ok) << value;
        // A zero in the display layout carries the sign, has no padding, shows three decimals and
        // uses the program's comma.
        EXPECT_EQ(shown.Text, "+0,000") << value;
    }
}

// A huge decimal count must not build a huge text, and a negative one acts as zero decimals, so
// 1.5 is cut to "1".
TEST(FormatValueString, BadDecimalCountStaysBounded) {
    const tFormattedValue r = FormatValueString(false, "1.5", Fmt(8, 100000, false), Wired(), '.');
    EXPECT_TRUE(r.Ok);
    EXPECT_LT(r.Text.size(), 64u);
    EXPECT_EQ(FormatValueString(false, "1.5", Fmt(8, -3, false), Wired(), '.').Text, "1");
}

struct EditCase {
    const char* what;
    rFormat format;
    tParamDevice device;
    tNumEditSetup setup;
};

class FormatNumEditTest : public testing::TestWithParam<EditCase> {};

TEST_P(FormatNumEditTest, SetsUpTheEdit) {
    const EditCase& c = GetParam();
    const tNumEditSetup s = FormatNumEdit(c.format, c.device);
    EXPECT_EQ(s.PositiveMask, c.setup.PositiveMask) << c.what;
    EXPECT_EQ(s.NegativeMask, c.setup.NegativeMask) << c.what;
    EXPECT_EQ(s.ZeroMask, c.setup.ZeroMask) << c.what;
    EXPECT_EQ(s.Digits, c.setup.Digits) << c.what;
    EXPECT_EQ(s.Decimals, c.setup.Decimals) << c.what;
    // Presence must agree before the values are compared, because dereferencing an empty optional
    // is undefined.
    ASSERT_EQ(s.Max.has_value(), c.setup.Max.has_value()) << c.what;
    if (s.Max) {
        EXPECT_DOUBLE_EQ(*s.Max, *c.setup.Max) << c.what;
    }
    ASSERT_EQ(s.Min.has_value(), c.setup.Min.has_value()) << c.what;
    if (s.Min) {
        EXPECT_DOUBLE_EQ(*s.Min, *c.setup.Min) << c.what;
    }
}

// Each wired row gets 12 digits and limits of plus or minus 99999999, except two. The amplifier
// takes its layout's max and min and a mask with a single integer digit. Roughness leaves digits
// and decimals unset and uses one mask for all signs. An unsigned layout has an empty negative
// mask. Radio rows leave the zero mask unset and take digits and limits from their type: type 1 in
// mm is 6 digits up to 999.999, and the touch group is one digit wider.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatNumEditTest,
    testing::Values(EditCase{"signed layout",
                             Fmt(8, 3, true),
                             Wired(),
                             {"+##0.000", "-##0.000", "##0.000", 12, 3, 99999999.0, -99999999.0}},
                    EditCase{"unsigned integer layout",
                             Fmt(6, 0, false),
                             Wired(),
                             {"####0", "", "####0", 12, 0, 99999999.0, -99999999.0}},
                    EditCase{"amplifier",
                             Fmt(8, 2, true, 50.0, -40.0),
                             Amplifier(),
                             {"+0.00", "-0.00", "0.00", 12, 2, 50.0, -40.0}},
                    EditCase{"roughness",
                             Fmt(12, 6, false),
                             Roughness(),
                             {"#####0.0#####", "#####0.0#####", "#####0.0#####", std::nullopt, std::nullopt,
                              99999999.0, -99999999.0}},
                    EditCase{"radio mm",
                             Fmt(0, 0, false),
                             Radio(1, 3),
                             {"+000.000", "-000.000", std::nullopt, 6, 3, 999.999, -999.999}},
                    EditCase{"radio inch type 6",
                             Fmt(0, 0, false),
                             Radio(6, 4, vuInch),
                             {"+000.0000", "-000.0000", std::nullopt, 7, 4, 399.9999, -399.9999}},
                    EditCase{"radio touch group",
                             Fmt(0, 0, false),
                             Radio(1, 3, vuMm, true),
                             {"+0000.000", "-0000.000", std::nullopt, 7, 3, 9999.999, -9999.999}}),
    [](const testing::TestParamInfo<EditCase>& info) { return "case" + std::to_string(info.index); });

// format holds the expected width, decimals and sign flag; decSep and decimals are what the
// device's own format must hold afterwards.
struct DetectCase {
    const char* text;
    bool rivulan;
    rFormat format;
    char decSep;
    int decimals;
};

class DetectValueFormatTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectValueFormatTest, TakesTheLayout) {
    const DetectCase& c = GetParam();
    // own starts with a '?' separator and nine decimals, values that no detection here produces,
    // so each field is seen to be either overwritten or kept. f starts with a max of 5, which
    // detection must keep.
    tValueFormat own{true, vuInch, 9, '?'};
    rFormat f = Fmt(1, 1, true, 5.0, -5.0);
    DetectValueFormat(c.text, c.rivulan, own, f);
    EXPECT_EQ(f.Digits, c.format.Digits) << c.text;
    EXPECT_EQ(f.Decimals, c.format.Decimals) << c.text;
    EXPECT_EQ(f.Vorzeichen, c.format.Vorzeichen) << c.text;
    EXPECT_EQ(f.Max, 5.0) << c.text;
    EXPECT_EQ(own.DecSep, c.decSep) << c.text;
    EXPECT_EQ(own.Decimals, c.decimals) << c.text;
    // Unit and resolution are no business of a parameter text.
    EXPECT_EQ(own.ValUnit, vuInch) << c.text;
    EXPECT_TRUE(own.ValResHigh) << c.text;
}

// An empty text gives a zero layout with a point. A roughness text gets the fixed unsigned layout
// of 12 width and 6 decimals whatever it shows, and its separator becomes a point while the
// device's own decimals stay.
INSTANTIATE_TEST_SUITE_P(Table, DetectValueFormatTest,
                         testing::Values(DetectCase{"+012.345", false, Fmt(8, 3, true), '.', 3},
                                         DetectCase{"12,50", false, Fmt(5, 2, false), ',', 2},
                                         DetectCase{"-7", false, Fmt(2, 0, true), '.', 0},
                                         DetectCase{"123", false, Fmt(3, 0, false), '.', 0},
                                         DetectCase{"", false, Fmt(0, 0, false), '.', 0},
                                         DetectCase{"+1,5", true, Fmt(12, 6, false), '.', 9}), quorix::test::CaseName());

// A value read from the gauge, shown and sent back, keeps its digits.
TEST(ParamValueFormat, DetectedLayoutRoundTrips) {
    // Each text is detected and then shown with each program separator. The shown text is then
    // sent back. Sending must restore the padding, sign and gauge separator that display dropped,
    // so display and send must read the detected layout alike.
    for (const char* text : {"+012.345", "-001.500", "12,50", "0042"}) {
        tParamDevice device = Wired();
        rFormat f;
        DetectValueFormat(text, false, device.Format, f);
        for (const char sep : {'.', ','}) {
            const tFormattedValue shown = FormatValueString(false, text, f, device, sep);
            const tFormattedValue sent = FormatValueString(true, shown.Text, f, device, sep);
            EXPECT_TRUE(sent.Ok) << text;
            EXPECT_EQ(sent.Text, text) << text << " with program separator " << sep;
        }
    }
}

}  // namespace
}  // namespace quorix
