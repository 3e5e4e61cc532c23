/*
 * Checks how a value field is cut out of a gauge answer, first one rule at a time through
 * ApplyScanRule, then along the full route. On that route a built-in catalogue row's description
 * cleans the answer with CleanAntwort, judges it with AntwortPlausibel and turns it into text,
 * number and flags with ScanValueText. Table rows pair each input with the expected field or value
 * text, and single tests cover amplifier angles, the no-data answer, an empty answer, falling
 * through to later scan rules and angle bytes becoming UTF-8. The last argument of ApplyScanRule
 * switches the amplifier angle handling on, and the device type given to ScanValueText decides
 * whether an answer is read as an angle.
 */
#include "engine/valuetext/ValueScan.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/catalogue/DeviceCatalogue.h"
#include "engine/valuetext/ValueAnswer.h"

namespace quorix {
namespace {

// ---- One rule on its own -------------------------------------------------

struct RuleCase {
    // Streamed after each failed expectation, because the generated test names carry only the row
    // index.
    const char* what;
    // Each character is a separator on its own, so ",;" splits at either one; an empty string
    // means no separator, and field rules then return the whole text.
    const char* seps;
    tScanRule rule;
    std::string answer;
    std::string field;
};

class ScanRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(ScanRuleTest, CutsTheField) {
    const RuleCase& c = GetParam();
    // The angle handling is off here, so every row also expects IsAngle to stay false.
    const tScanField f = ApplyScanRule(c.rule, c.seps, c.answer, false);
    EXPECT_EQ(f.Text, c.field) << c.what;
    EXPECT_FALSE(f.IsAngle) << c.what;
}

// Positions count from 1 and separators inside the window are dropped: PosLen(1, 10) on "+00
// 12.345 mm" takes the ten characters "+00 12.345" and removes the blank, giving "+0012.345".
// Position 0 or length 0 gives an empty field, and a window that runs past the end keeps only what
// is there.
constexpr tScanRule PosLen(int pos, int len) {
    return {kScanPosLen, pos, len, 0};
}
// Leading and doubled separators make no empty fields, so Left(2) on "A,,B,C" is "B"; with fewer
// than n fields the last one is taken, and n below 1 returns the text unchanged.
constexpr tScanRule Left(int n) {
    return {kScanFieldLeft, 0, 0, n};
}
// Counts fields from the end, with n 0 treated as 1; unlike Left, fewer than n fields gives an
// empty field, as Right(3) on "A B" shows.
constexpr tScanRule Right(int n) {
    return {kScanFieldRight, 0, 0, n};
}

// Besides the field rules, kScanWhole returns the answer untouched, leading blank included, while
// kScanNone, kScanNoneToo and the unknown mode 7 give an empty field whatever their position,
// length and n.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanRuleTest,
    testing::Values(
        // By position and length.
        RuleCase{"pos 1 len 9", " ", PosLen(1, 9), "+0012.345mm", "+0012.345"},
        RuleCase{"separators inside are removed", " ", PosLen(1, 10), "+00 12.345 mm", "+0012.345"},
        RuleCase{"fewer characters at the end", " ", PosLen(5, 10), "+0012.345", "2.345"},
        RuleCase{"position 0", " ", PosLen(0, 5), "12345", ""},
        RuleCase{"length 0", " ", PosLen(1, 0), "12345", ""},
        RuleCase{"text shorter than the position", " ", PosLen(6, 2), "12345", ""},
        RuleCase{"position on the last character", " ", PosLen(5, 2), "12345", "5"},
        // n-th field from the left.
        RuleCase{"leading separators are skipped", ", ", Left(2), ",,A, B", "B"},
        RuleCase{"fewer fields: the last one", " ", Left(3), "A B", "B"},
        RuleCase{"field 1 after blanks", " ", Left(1), "   12.3 mm", "12.3"},
        RuleCase{"field 2 of three", " ", Left(2), "A 12.3 mm", "12.3"},
        RuleCase{"doubled separators between fields", ",", Left(2), "A,,B,C", "B"},
        RuleCase{"n below 1 is the whole text", " ", Left(0), " 12 34", " 12 34"},
        RuleCase{"no separators in use", "", Left(2), "12 34", "12 34"},
        RuleCase{"only separators", " ", Left(1), "   ", ""},
        // n-th field from the right.
        RuleCase{"last field after blanks", " ", Right(1), "  12.3", "12.3"},
        RuleCase{"n 0 acts as 1", " ", Right(0), "A 12.3", "12.3"},
        RuleCase{"second from the right", " ", Right(2), "   +0.123 mm", "+0.123"},
        RuleCase{"second of two", " ", Right(2), "+0.123 mm", "+0.123"},
        RuleCase{"third of three", " ", Right(3), "A B C", "A"},
        RuleCase{"no separator, n 1", " ", Right(1), "12.3", "12.3"},
        RuleCase{"no separator, n 2", " ", Right(2), "A", ""},
        RuleCase{"fewer than n fields", " ", Right(3), "A B", ""},
        RuleCase{"any of several separators", ",;", Right(2), "1;2,3", "2"},
        // Whole answer and the modes that cut nothing.
        RuleCase{"whole answer", " ", tScanRule{kScanWhole, 0, 0, 0}, " 12.3 mm", " 12.3 mm"},
        RuleCase{"mode 0", " ", tScanRule{kScanNone, 1, 5, 1}, "12.3", ""},
        RuleCase{"mode 3", " ", tScanRule{kScanNoneToo, 1, 5, 1}, "12.3", ""},
        RuleCase{"unknown mode", " ", tScanRule{7, 1, 5, 1}, "12.3", ""}),
    [](const testing::TestParamInfo<RuleCase>& info) { return "case" + std::to_string(info.index); });

TEST(ScanRule, AmplifierAngleEndsAtDms) {
    // Field 2 by comma is "A 12:34:56 dms xyz"; the two leading characters "A " go and the text
    // ends right after "dms".
    const tScanField f = ApplyScanRule(Left(2), ",", "M1,A 12:34:56 dms xyz", true);
    EXPECT_EQ(f.Text, "12:34:56 dms");
    EXPECT_TRUE(f.IsAngle);
    // Without "dms" the two leading characters still go.
    const tScanField g = ApplyScanRule(Left(2), ",", "M1,A +0012.345", true);
    EXPECT_EQ(g.Text, "+0012.345");
    // IsAngle is set only when "dms" was found.
    EXPECT_FALSE(g.IsAngle);
}

// ---- Answers of real catalogue rows to value texts ----------------------

struct RowCase {
    const char* what;
    tInterfaceType_ kind;
    const char* kabelKennung;
    const char* deviceType;
    std::string answer;  // as cut at the end characters
    // When false, the row ends after the plausibility check, so its text, ok and value are never
    // compared.
    bool plausible;
    std::string text;
    bool ok;
    double value;
};

class CatalogueAnswerTest : public testing::TestWithParam<RowCase> {};

// The road of a value answer: cleaned, tested, queued, scanned.
TEST_P(CatalogueAnswerTest, GivesTheValueText) {
    const RowCase& c = GetParam();
    const tDeviceDescr* descr = tDeviceCatalogue::BuiltIn().Find(c.kind, c.kabelKennung);
    // Makes sure the lookup hit the named row before its description is used.
    ASSERT_EQ(descr->Data.KabelKennung, c.kabelKennung);
    const std::string cleaned = CleanAntwort(c.answer, descr->Data, {c.deviceType, false});
    // Plausibility is judged on the cleaned text: the 615M rows pass with 15 characters and fail
    // with 14.
    ASSERT_EQ(AntwortPlausibel(cleaned, descr->Data), c.plausible) << c.what;
    if (!c.plausible) return;
    const tScannedValue v = ScanValueText(descr->Data, c.deviceType, cleaned);
    EXPECT_EQ(v.Text, c.text) << c.what;
    EXPECT_EQ(v.Ok, c.ok) << c.what;
    // Rows show how the text is normalised: "+0012.50-" moves its trailing sign to the front and
    // drops the plus and leading zeros to give "-12.50", "-0,75" becomes "-0.75", and "-.--" keeps
    // only "-" and is not Ok.
    EXPECT_DOUBLE_EQ(v.Value, c.value) << c.what;
    EXPECT_FALSE(v.IsAngle) << c.what;
    EXPECT_FALSE(v.NoData) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CatalogueAnswerTest,
    testing::Values(
        RowCase{"615M characters 1 to 10", itFTD2USB, "615M", "", "+00012.34 mm   ", true, "12.34", true,
                12.34},
        RowCase{"615M negative", itRS232, "615M", "", "-0000.123 mm   ", true, "-0.123", true, -0.123},
        RowCase{"615M one character short", itFTD2USB, "615M", "", "+00012.34 mm  ", false, "", false, 0},
        RowCase{"TRB4 field 2 from the right", itFTD2USB, "TRB4", "", "   +0.123 mm", true, "0.123", true,
                0.123},
        RowCase{"TRB4 on RS-232", itRS232, "TRB4", "", "-12.500 mm", true, "-12.500", true, -12.5},
        RowCase{"Opto unsigned value with its end character", itFTD2USB, "Opto", "", "12.5\r", true, "12.5",
                true, 12.5},
        RowCase{"Opto status character", itRS232, "Opto", "", "A-0012.50", true, "-12.50", true, -12.5},
        RowCase{"Opto trailing sign", itFTD2USB, "Opto", "", "+0012.50-", true, "-12.50", true, -12.5},
        RowCase{"Opto Duplex with unit", itFTD2USB, "Opto Duplex", "", "+0012.345 mm", true, "12.345", true,
                12.345},
        RowCase{"Opto Duplex comma", itFTD2USB, "Opto Duplex", "", "-0,75", true, "-0.75", true, -0.75},
        RowCase{"Opto Duplex out of range", itFTD2USB, "Opto Duplex", "", "-.--", true, "-", false, 0},
        RowCase{"Opto Duplex letters only", itFTD2USB, "Opto Duplex", "", "abc", true, "", false, 0},
        RowCase{"3481/3483 field 2 by comma", itFTD2USB, "3481/3483", "", "01,+00.500 mm", true, "0.500",
                true, 0.5},
        RowCase{"amplifier field 2", itFTD2USB, "K73xxvasti", "", "M1,+0012.345", true, "12.345", true,
                12.345},
        RowCase{"amplifier without separator", itRS232, "K73xxvasti", "", "+0012.345", true, "12.345", true,
                12.345},
        RowCase{"radio whole answer", itANT_, "RF", "", "12.345", true, "12.345", true, 12.345},
        RowCase{"bluetooth field 1", itBThCom, "H520", "", "+001.25", true, "1.25", true, 1.25}),
    [](const testing::TestParamInfo<RowCase>& info) { return "case" + std::to_string(info.index); });

TEST(ScanValueText, AmplifierAngleGetsItsSigns) {
    const tDeviceDescr* descr = tDeviceCatalogue::BuiltIn().Find(itFTD2USB, "K73xxvasti");
    // The amplifier row read with the K7305 type turns "12:34:56 dms" into degree, minute and
    // second signs.
    const tScannedValue v = ScanValueText(descr->Data, kDeviceTypeK7305, "M1,A 12:34:56 dms");
    EXPECT_EQ(v.Text,
              "12\u00B0"
              "34'56\"");
    EXPECT_TRUE(v.IsAngle);
    // An angle is no plain number: the value of an earlier reading must not
    // stand for it.
    EXPECT_FALSE(v.Ok);
    EXPECT_EQ(v.Value, 0.0);
    // The same answer from another gauge type on that row is no angle.
    EXPECT_FALSE(ScanValueText(descr->Data, "Vastigon", "M1,A 12:34:56 dms").IsAngle);
}

TEST(ScanValueText, NoDataPassesUnchanged) {
    const tDeviceDescr* descr = tDeviceCatalogue::BuiltIn().Find(itFTD2USB, "615M");
    // The no-data answer is flagged and reported with a zero value, not read as a number.
    const tScannedValue v = ScanValueText(descr->Data, "", kAntwortNoData);
    EXPECT_EQ(v.Text, "no data");
    EXPECT_TRUE(v.NoData);
    EXPECT_FALSE(v.Ok);
    EXPECT_EQ(v.Value, 0.0);
}

TEST(ScanValueText, EmptyAnswerGivesEmptyText) {
    const tDeviceDescr* descr = tDeviceCatalogue::BuiltIn().Find(itFTD2USB, "Opto");
    // An empty answer is not the no-data case: NoData stays false.
    const tScannedValue v = ScanValueText(descr->Data, "", "");
    EXPECT_EQ(v.Text, "");
    EXPECT_FALSE(v.Ok);
    EXPECT_FALSE(v.NoData);
}

TEST(ScanValueText, LaterRulesWhenEarlierOnesFindNothing) {
    // A default description with one blank as its only separator.
    rDeviceDescr descr;
    descr.AntwortSepCnt = 1;
    descr.AntwortSepChars[0] = ' ';
    // Rules are tried in order: PosLen(20, 5) finds nothing in the nine characters of "X +0012.5",
    // kScanNone cuts nothing, and Right(1) takes "+0012.5", which is read as "12.5".
    descr.AntwortScan = {PosLen(20, 5), tScanRule{kScanNone, 0, 0, 0}, Right(1)};
    EXPECT_EQ(ScanValueText(descr, "", "X +0012.5").Text, "12.5");
    // With the rule list emptied, nothing is cut and the result is empty and not Ok.
    descr.AntwortScan = {};
    const tScannedValue none = ScanValueText(descr, "", "X +0012.5");
    EXPECT_EQ(none.Text, "");
    EXPECT_FALSE(none.Ok);
}

TEST(ScanValueText, AngleBytesBecomeUtf8) {
    rDeviceDescr descr;
    // No separators are set, so Left(1) yields the whole answer.
    descr.AntwortScan[0] = Left(1);
    // A windows-1252 byte in the answer ends up as its UTF-8 character.
    const tScannedValue v = ScanValueText(descr, kDeviceTypeK7305,
                                          "xx\xB1"
                                          "1:02:03 dms");
    EXPECT_TRUE(v.IsAngle);
    EXPECT_EQ(v.Text,
              "\u00B1"
              "1\u00B0"
              "02'03\"");
}

}  // namespace
}  // namespace quorix
