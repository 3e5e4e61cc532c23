// The identity panel's rules: number texts, scanned codes, the checks before
// a write, the part-number list file and the counting serial number.
#include "ui/devicedialog/sections/IdentityRules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

// An IdNumberText value is zero-padded to the digit count; 4711 gives "0004711", and 12345678
// keeps all eight digits. A read, nonzero value is black and locked. A read 0 shows X's in red and
// is editable. An unread value is grey and editable, X's for 0 and digits otherwise.
TEST(IdentityRules, NumberTextsShowWhatTheGaugeReported) {
    struct Case {
        std::uint32_t value;
        bool readed;
        std::string text;
        IdShade shade;
        bool manual;
    };
    for (const Case& c :
         {Case{4711, true, "0004711", IdShade::Black, false}, Case{0, true, "XXXXXXX", IdShade::Red, true},
          Case{0, false, "XXXXXXX", IdShade::Grey, true}, Case{4711, false, "0004711", IdShade::Grey, true},
          Case{12345678, true, "12345678", IdShade::Black, false}}) {
        SCOPED_TRACE(c.text);
        const IdNumberView v = IdNumberText(c.value, kTeileNrDigits, c.readed);
        EXPECT_EQ(v.Text, c.text);
        EXPECT_EQ(v.Shade, c.shade);
        EXPECT_EQ(v.ManualEdit, c.manual);
    }
    // The serial number's placeholder has eight X's, one per kSerNrDigits digit.
    EXPECT_EQ(IdNumberText(0, kSerNrDigits, false).Text, "XXXXXXXX");
}

// Each case gives a scanned text, whether it holds a slash, the part and serial texts expected
// back, and whether the scan is accepted.
struct ScanCase {
    const char* name;
    const char* typed;
    bool hasSlash;
    const char* teile;
    const char* ser;
    bool ok;
};

class ScanParser : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanParser, SplitsAndChecksTheCode) {
    const ScanCase& c = GetParam();
    const ScanResult r = ParseScan(c.typed);
    EXPECT_EQ(r.HasSlash, c.hasSlash);
    // Without a slash nothing else is compared, so the NoSlash case's empty texts and false `ok`
    // assert nothing.
    if (!c.hasSlash) return;
    EXPECT_EQ(r.TeileNrText, c.teile);
    EXPECT_EQ(r.SerNrText, c.ser);
    EXPECT_EQ(r.Ok, c.ok) << r.Error;
    // An accepted scan carries no error text, and a refused one always carries some.
    EXPECT_EQ(r.Error.empty(), c.ok);
}

// Refused fields still come back as text. A bad serial number becomes eight zeros. A bad part
// number becomes zeros of its typed length ("12A4" gives "0000"), or "0" when empty. An accepted
// part number keeps its digits as typed, blanks dropped, so "4711" stays four characters.
INSTANTIATE_TEST_SUITE_P(IdentityRules, ScanParser,
                         testing::Values(
                             // Blanks dropped; seven characters before the slash keep their
                             // leading zeros; the serial number gets eight digits.
                             ScanCase{"Label", " 000 47 11 / 815", true, "0004711", "00000815", true},
                             ScanCase{"Plain", "1234567/12345678", true, "1234567", "12345678", true},
                             ScanCase{"NoSlash", "0004711", false, "", "", false},
                             // Refused: not a number, 0, too long for the gauge's command.
                             ScanCase{"LettersInPart", "12A4/815", true, "0000", "00000815", false},
                             ScanCase{"LettersInSerial", "4711/8x5", true, "4711", "00000000", false},
                             ScanCase{"ZeroPart", "0000000/815", true, "0000000", "00000815", false},
                             ScanCase{"ZeroSerial", "4711/0", true, "4711", "00000000", false},
                             ScanCase{"SerialTooLong", "4711/123456789", true, "4711", "00000000", false},
                             ScanCase{"PartTooLarge", "12345678/1", true, "00000000", "00000001", false},
                             ScanCase{"EmptyParts", "/", true, "0", "00000000", false},
                             ScanCase{"SecondSlash", "4711/81/5", true, "4711", "00000000", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// CheckIdentity returns empty text when a write may go ahead and a message otherwise. With ciBoth
// the part number must be given and nonzero, and the serial number nonzero and at most kMaxSerNr.
TEST(IdentityRules, ChecksBeforeAWriteFollowWhatTheGaugeStores) {
    EXPECT_EQ(CheckIdentity(ciBoth, 4711, 815), "");
    EXPECT_NE(CheckIdentity(ciBoth, 0, 815), "");
    EXPECT_NE(CheckIdentity(ciBoth, std::nullopt, 815), "");
    EXPECT_NE(CheckIdentity(ciBoth, 4711, 0), "");
    EXPECT_NE(CheckIdentity(ciBoth, 4711, kMaxSerNr + 1), "");
    // A gauge that stores only a serial number needs no part number.
    EXPECT_EQ(CheckIdentity(ciOnlySerNr, std::nullopt, 815), "");
    // The serial number is still required when it is the only number stored.
    EXPECT_NE(CheckIdentity(ciOnlySerNr, std::nullopt, std::nullopt), "");
}

// NormalizedNumberText drops leading zeros and turns empty text into "0". An eleven-digit value
// beyond the 32-bit range also becomes "0".
TEST(IdentityRules, ManualEditsHoldDecimalNumbers) {
    EXPECT_EQ(NormalizedNumberText("000815"), "815");
    EXPECT_EQ(NormalizedNumberText(""), "0");
    EXPECT_EQ(NormalizedNumberText("99999999999"), "0");
    // The limit is inclusive: 4294967295 parses against 0xFFFFFFFF, one more is refused, and a
    // minus sign is refused rather than wrapped.
    EXPECT_EQ(ParseIdNumber("4294967295", 0xFFFFFFFFu), 4294967295u);
    EXPECT_EQ(ParseIdNumber("4294967296", 0xFFFFFFFFu), std::nullopt);
    EXPECT_EQ(ParseIdNumber("-1", 0xFFFFFFFFu), std::nullopt);
}

// Each case gets a fresh temporary folder. `write` stores the bytes in binary mode so CR LF pairs
// reach the loader as written.
class PartNumberList : public testing::Test {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
    }
    test::TempDir dir;
};

// CR LF and a bare LF both end a line. An empty line stays as an empty entry, and a last line
// without an end is kept.
TEST_F(PartNumberList, LinesAreTakenWithoutTheirLineEnds) {
    write("PartNumbers Calvex 3.TXT", "0815\r\n4711\r\n\r\n0042\n9");
    const auto lines = LoadPartNumberList(dir.path(), "Calvex 3");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"0815", "4711", "", "0042", "9"}));
    // "0815" as written in the list is the number 815, not 0.
    EXPECT_EQ(ParseIdNumber((*lines)[0], kMaxTeileNr), 815u);
}

// The file is found whatever the case of its name or of the type asked for.
TEST_F(PartNumberList, TheFileNameIsFoundInAnyCase) {
    write("partnumbers CALVEX 3.txt", "1\r\n");
    EXPECT_TRUE(LoadPartNumberList(dir.path(), "Calvex 3"));
    EXPECT_TRUE(LoadPartNumberList(dir.path(), "calvex 3"));
}

// No list comes back for a type without a file, one that climbs out with "..", one reaching into a
// subfolder even where a matching file exists there, or an empty type.
TEST_F(PartNumberList, NoFileOrATypeThatLeavesTheFolderGivesNoList) {
    std::filesystem::create_directories(dir.file("sub"));
    write("sub/PartNumbers x.TXT", "1\r\n");
    EXPECT_FALSE(LoadPartNumberList(dir.path(), "Dorin"));
    EXPECT_FALSE(LoadPartNumberList(dir.path(), "../x"));
    EXPECT_FALSE(LoadPartNumberList(dir.path(), "sub/x"));
    EXPECT_FALSE(LoadPartNumberList(dir.path(), ""));
}

// PartNumberIndex keeps an index inside 0 to count-1 and turns any other, negative or past the
// end, into 0; an empty list also gives 0.
TEST(IdentityRules, ARememberedIndexBeyondTheListSelectsTheFirstEntry) {
    EXPECT_EQ(PartNumberIndex(2, 3), 2);
    EXPECT_EQ(PartNumberIndex(3, 3), 0);
    EXPECT_EQ(PartNumberIndex(-1, 3), 0);
    EXPECT_EQ(PartNumberIndex(0, 0), 0);
}

// 815 reported as 815 and asked for gives 816. Not asked, or reported as 0, it stays 815. At
// kMaxSerNr it stays at kMaxSerNr.
TEST(IdentityRules, TheSerialNumberCountsOnOnlyWhenAskedAndReported) {
    EXPECT_EQ(NextSerialNumber(815, 815, true), 816u);
    EXPECT_EQ(NextSerialNumber(815, 815, false), 815u);
    EXPECT_EQ(NextSerialNumber(815, 0, true), 815u);
    EXPECT_EQ(NextSerialNumber(kMaxSerNr, kMaxSerNr, true), kMaxSerNr);
}

}  // namespace
}  // namespace quorix
