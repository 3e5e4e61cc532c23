/*
 * Tests reading the DevicePars INI file into tDevicePars lists and querying them, both through the
 * data module's lookup methods and directly. Each list is sorted and searched with
 * AsciiCompareText, which folds only ASCII letters. Lookups therefore ignore the case of those
 * letters, and among keys that fold alike they return the first in file order. A quoted key loses
 * only an enclosing pair of quotes. Randomized tests with fixed seeds check that sort and search
 * agree on arbitrary bytes, and that damaged files still give sorted, searchable lists that answer
 * every lookup.
 */
#include "engine/catalogue/DeviceParsIni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/catalogue/AsciiTextCompare.h"
#include "engine/datamodule/TD.h"
#include "tests/engine/datamodule/DataModuleFixture.h"

namespace quorix {
namespace {

using test::DataModuleTest;

// The file mixes quoted and unquoted keys with hex, oversized, negative and non-numeric values.
// This exercises every branch of value parsing in one read.
constexpr std::string_view kPars =
    "[AnswerWait]\r\n"
    "\"Vastigon K7305\"=3\r\n"
    "\"Messuhr 2\"=abc\r\n"  // not a number: the section's default, 1 s
    "\"Lange Wartezeit\"=5000000\r\n"
    "\"Negativ\"=-2\r\n"
    "[StartStop]\r\n"
    "\"HeightGauge\"=1\r\n"
    "\"Caliper\"=0\r\n"
    "[KeybdColRow]\r\n"
    "\"Rauheit R5\"=0x1\r\n"
    "Ohne Anfuehrung=1\r\n"
    "[NoRequest]\r\n"
    "\"Taster\"=1\r\n"
    "\"taster\"=0\r\n"  // folds like the line before; the first one counts
    "[PartNumber]\r\n"
    "\"Zeta Gauge\"=4711\r\n"
    "\"Alpha Gauge\"=4711\r\n"
    "Plain Name=815\r\n"
    "\"Kaputt\"=x\r\n";

using DeviceParsTest = DataModuleTest;

TEST_F(DeviceParsTest, QuotedKeysAreFoundIgnoringCase) {
    writeIni(programDir() + "Devices/DevicePars.INI", kPars);
    auto d = make();
    struct Case {
        std::string_view type;
        bool keybdColRow, noRequest, startStop;
    };
    const std::vector<Case> cases = {
        {"Rauheit R5", true, false, false},
        {"RAUHEIT r5", true, false, false},
        {"\"Rauheit R5\"", false, false, false},  // the quotes are not part of the type
        {"ohne anfuehrung", true, false, false},
        {"Taster", false, true, false},
        {"TASTER", false, true, false},
        {"heightgauge", false, false, true},
        {"Caliper", false, false, false},
        {"Unbekannt", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(d->KeybdColRow(c.type), c.keybdColRow);
        EXPECT_EQ(d->NoRequestInDeviceParsIni(c.type), c.noRequest);
        EXPECT_EQ(d->StartStopInDeviceParsIni(c.type), c.startStop);
    }
}

TEST_F(DeviceParsTest, AnswerWaitIsKeptInMilliseconds) {
    writeIni(programDir() + "Devices/DevicePars.INI", kPars);
    auto d = make();
    // Values are stored in seconds and returned in milliseconds, so 3 gives 3000.
    EXPECT_EQ(d->AnswerWaitMs("vastigon k7305"), 3000u);
    EXPECT_EQ(d->AnswerWaitMs("Messuhr 2"), 1000u);
    // 5000000 s would be 5000000000 ms, beyond the int range, so the result is capped at
    // 2147483647.
    EXPECT_EQ(d->AnswerWaitMs("Lange Wartezeit"), 2147483647u);
    // A negative wait gives 0 instead of wrapping to a huge unsigned value.
    EXPECT_EQ(d->AnswerWaitMs("Negativ"), 0u);
    // A type absent from AnswerWait yields std::nullopt, which keeps it apart from a stored 0.
    EXPECT_EQ(d->AnswerWaitMs("Caliper"), std::nullopt);
}

TEST_F(DeviceParsTest, PartNumbersByDescriptionAndBack) {
    writeIni(programDir() + "Devices/DevicePars.INI", kPars);
    auto d = make();
    EXPECT_EQ(d->PartNumberInDeviceParsIni("zeta gauge"), 4711);
    EXPECT_EQ(d->PartNumberInDeviceParsIni("Plain Name"), 815);
    // A non-numeric part number gives 0, the same answer as an unknown type.
    EXPECT_EQ(d->PartNumberInDeviceParsIni("Kaputt"), 0);
    EXPECT_EQ(d->PartNumberInDeviceParsIni("Unbekannt"), 0);
    // The first name in sorted order.
    EXPECT_EQ(d->DeviceTypeInDeviceParsIni(4711), "Alpha Gauge");
    EXPECT_EQ(d->DeviceTypeInDeviceParsIni(815), "Plain Name");
    // A part number no key carries gives an empty type.
    EXPECT_EQ(d->DeviceTypeInDeviceParsIni(1), "");
}

TEST_F(DeviceParsTest, FileAndSectionNamesInAnyCase) {
    // The file path, folder name and section name are all written in lower case. A value of 2 also
    // counts as set.
    writeIni(programDir() + "devices/devicepars.ini", "[noREQUEST]\r\n\"Taster\"=2\r\n");
    auto d = make();
    EXPECT_TRUE(d->NoRequestInDeviceParsIni("taster"));
}

TEST_F(DeviceParsTest, MissingFileGivesEmptyListsAndIsNotCreated) {
    auto d = make();
    EXPECT_TRUE(d->DevicePars.LstAnswerWait.Entries().empty());
    EXPECT_TRUE(d->DevicePars.LstPartNumbers.Entries().empty());
    EXPECT_FALSE(d->KeybdColRow("x"));
    // Reading a missing file does not create the Devices folder.
    EXPECT_FALSE(std::filesystem::exists(programDir() + "Devices"));
}

TEST(DeviceParsList, UnquoteOnlyAnEnclosingPair) {
    EXPECT_EQ(UnquoteDeviceParsKey("\"A\""), "A");
    EXPECT_EQ(UnquoteDeviceParsKey("\"\""), "");
    // Only a pair at both ends is removed. A lone quote on either side, even a key that is just
    // '"', stays as written.
    EXPECT_EQ(UnquoteDeviceParsKey("\"A"), "\"A");
    EXPECT_EQ(UnquoteDeviceParsKey("A\""), "A\"");
    EXPECT_EQ(UnquoteDeviceParsKey("\""), "\"");
    EXPECT_EQ(UnquoteDeviceParsKey("A B"), "A B");
}

// Sort and search use one comparison: every name added is found again by
// any ASCII case variant, whatever bytes it holds.
TEST(DeviceParsList, SortAndSearchAgreeOnRandomNames) {
    // The fixed seed makes a failure repeatable. Names of up to 7 bytes, drawn from letters,
    // digits, a quote, a space, bytes above 0x7F and DEL, make keys that fold alike likely.
    std::mt19937 rng(12345);
    const std::string alphabet = "aAbBzZ09 _-\"\xC3\xA4\xC3\x84\x7F";
    for (int round = 0; round < 200; ++round) {
        tDeviceParsList list;
        std::vector<std::string> names;
        const int count = static_cast<int>(rng() % 30);
        for (int i = 0; i < count; ++i) {
            std::string name;
            const int len = static_cast<int>(rng() % 8);
            for (int k = 0; k < len; ++k) name += alphabet[rng() % alphabet.size()];
            names.push_back(name);
            list.Add(name, i);
        }
        // Add keeps file order and Sort orders the entries by the same comparison that Find uses.
        list.Sort();
        const auto e = list.Entries();
        ASSERT_TRUE(std::is_sorted(e.begin(), e.end(), [](const auto& a, const auto& b) {
            return AsciiCompareText(a.Name, b.Name) < 0;
        }));
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string variant = names[i];
            for (char& c : variant)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            const tDeviceParsEntry* found = list.Find(variant);
            ASSERT_NE(found, nullptr) << names[i];
            EXPECT_EQ(AsciiCompareText(found->Name, names[i]), 0);
            // The first of the names that fold alike, in file order.
            const auto first = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                return AsciiCompareText(n, names[i]) == 0;
            });
            // Each entry's Value is its add index. Equality with the index of the first alike name
            // shows that the earliest of equal-folding names wins.
            EXPECT_EQ(found->Value, first - names.begin());
        }
    }
}

// Damaged or foreign files: every list stays sorted and every lookup
// answers.
TEST(DevicePars, RandomFileContentIsReadSafely) {
    test::TempDir dir;
    const std::string name = dir.file("DevicePars.INI");
    std::mt19937 rng(99);
    // The pieces include section headers, quotes, '=', line ends, a hex prefix, an overlarge
    // number, 0xFF and a NUL byte. Random joins of these give malformed lines of every kind.
    const std::string pieces[] = {
        "[AnswerWait]", "[PartNumber]",       "[NoRequest]", "\"", "=", "\r\n", "0x", "-", "99999999999", "a",
        "\xFF",         std::string(1, '\0'), " ",           "$"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = static_cast<int>(rng() % 40);
        for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
        test::writeBytes(name, text);
        tDevicePars pars;
        pars.ReadFromIni(name);
        for (const tDeviceParsList* l : {&pars.LstAnswerWait, &pars.LstNoRequest, &pars.LstPartNumbers}) {
            const auto e = l->Entries();
            EXPECT_TRUE(std::is_sorted(e.begin(), e.end(), [](const auto& a, const auto& b) {
                return AsciiCompareText(a.Name, b.Name) < 0;
            }));
            for (const tDeviceParsEntry& entry : e) {
                const tDeviceParsEntry* found = l->Find(entry.Name);
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(AsciiCompareText(found->Name, entry.Name), 0);
            }
        }
        // However damaged the text, no AnswerWait value is read as negative.
        for (const tDeviceParsEntry& entry : pars.LstAnswerWait.Entries()) EXPECT_GE(entry.Value, 0);
        (void)pars.PartNumber("a");
        (void)pars.DeviceTypeOfPartNumber(0);
    }
}

TEST(AsciiTextCompare, FoldsAsciiLettersOnly) {
    EXPECT_EQ(AsciiCompareText("abc", "ABC"), 0);
    // A proper prefix sorts before the longer string.
    EXPECT_LT(AsciiCompareText("ab", "abc"), 0);
    EXPECT_GT(AsciiCompareText("b", "A"), 0);
    // Upper-case folding puts "_" (0x5F) after letters.
    EXPECT_GT(AsciiCompareText("_", "z"), 0);
    EXPECT_NE(AsciiCompareText("\xC3\xA4", "\xC3\x84"), 0);  // ä and Ä stay apart
    // Non-ASCII bytes are compared unfolded, as raw byte values.
    EXPECT_GT(AsciiCompareText("\xC3\xA4", "z"), 0);         // bytes above 0x7F sort last
}

}  // namespace
}  // namespace quorix
