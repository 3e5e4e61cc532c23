/*
 * Tests TNewIniFile, an ordered list of sections holding ordered key/value entries, loaded from a
 * file or bytes and written back as UTF-16LE with a byte-order mark and CRLF lines. Loading tells
 * UTF-16 with or without a mark and UTF-8 with or without a mark apart from the ANSI code page.
 * Lookups fold only ASCII letters and act on the first of any duplicates. Writing goes through a
 * temporary file and keeps the replaced file as a .bak backup; a failed write keeps the old file
 * and the pending change. tPgIniFile's hex, float, font-style and date values are covered too.
 */
#include "foundation/NewIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "foundation/CodePage.h"
#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Builds a UTF-16LE file with its byte-order mark, the form the class writes, so expected contents
// can be given as UTF-8 literals.
std::string utf16File(std::string_view text) {
    return "\xFF\xFE" + utf8ToUtf16le(text);
}

// Leaving the block destroys ini, which writes the file; sections come out in first-write order,
// integers in decimal and true as 1.
TEST(NewIniFile, WritesUtf16leWithBomAndCrLf) {
    TempDir dir;
    const std::string name = dir.file("PROG.INI");
    {
        TNewIniFile ini(name);
        ini.WriteString("Main", "Key", "Wert \u00E4");
        ini.WriteInteger("Main", "Count", -3);
        ini.WriteBool("Other", "On", true);
    }
    const std::string expected = std::string("\xFF\xFE", 2) + utf8ToUtf16le(
                                                                  "[Main]\r\nKey=Wert \u00E4\r\nCount=-3\r\n"
                                                                  "[Other]\r\nOn=1\r\n");
    EXPECT_EQ(readBytes(name), expected);
    // The UTF-16 bytes of one line, spelled out.
    EXPECT_EQ(expected.substr(0, 16), std::string("\xFF\xFE[\0M\0a\0i\0n\0]\0\r\0", 16));
}

// Order follows first writes, not names: S2 comes first and its keys read as b then a. Section and
// key lookups ignore ASCII case, and a value's blanks survive.
TEST(NewIniFile, ReadsBackWhatItWroteInOrder) {
    TempDir dir;
    const std::string name = dir.file("a.ini");
    {
        TNewIniFile ini(name);
        ini.WriteString("S2", "b", "2");
        ini.WriteString("S1", "z", " spaced ");
        ini.WriteString("S2", "a", "\u20AC");
    }
    TNewIniFile ini(name);
    // A file just loaded counts as unchanged.
    EXPECT_FALSE(ini.Changed());
    ASSERT_EQ(ini.Sections().size(), 2u);
    EXPECT_EQ(ini.Sections()[0].Name, "S2");
    std::vector<std::string> keys;
    ini.ReadSection("s2", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(ini.ReadString("S1", "Z", ""), " spaced ");
    EXPECT_EQ(ini.ReadString("S2", "A", ""), "\u20AC");
}

// A file in a missing folder loads as empty without throwing, so the object works in memory. Only
// A-Z and a-z fold: ö and ß must match byte for byte, so Ö in the second lookup misses and gives
// the default d.
TEST(NewIniFile, LookupsFoldOnlyAsciiLetters) {
    TNewIniFile ini("/nonexistent-folder/x.ini");
    ini.WriteString("Gr\u00F6\u00DFe", "Key", "1");
    EXPECT_EQ(ini.ReadString("gr\u00F6\u00DFE", "KEY", "d"), "1");
    EXPECT_EQ(ini.ReadString("GR\u00D6\u00DFE", "key", "d"), "d");
    EXPECT_TRUE(ini.SectionExists("GR\u00f6\u00dfe"));
}

struct LoadCase {
    const char* what;
    std::string bytes;
    const char* section;
    const char* ident;
    const char* value;
};

// One byte that is no UTF-8 anywhere turns the whole file into ANSI: 0xE4 on the last line makes
// the earlier C3 A4 read as two characters. A file of one section line gives a section with no
// keys, so the empty key reads as the default.
TEST(NewIniFile, LoadsEveryEncodingTheFilesComeIn) {
    const LoadCase cases[] = {
        {"UTF-16LE with mark", utf16File("[S]\r\nk=\u00E4\r\n"), "S", "k", "\u00E4"},
        {"UTF-16LE without mark", utf8ToUtf16le("[S]\nk=v\n"), "S", "k", "v"},
        {"ANSI two lines", "[S]\r\nk=Ma\xDF \x80\r\n", "S", "k", "Ma\u00DF \u20AC"},
        {"ANSI with LF only", "[S]\nk=\xE4", "S", "k", "\u00E4"},
        {"UTF-8 with mark", "\xEF\xBB\xBF[S]\r\nk=\xC3\xA4\r\n", "S", "k", "\u00E4"},
        // Written by hand in an editor of today: UTF-8 without a mark.
        {"UTF-8 without mark",
         "[Pr\xC3\xBC"
         "f]\r\nk=Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC\r\n",
         "Pr\u00FCf", "k", "Gr\u00F6\u00DFe \u20AC"},
        {"UTF-8 without mark, LF only", "[S]\nk=\xC3\xA4\xEF\xBF\xBD", "S", "k", "\u00E4\uFFFD"},
        // One byte that is no UTF-8 makes the whole file ANSI.
        {"ANSI after UTF-8-like bytes", "[S]\r\nk=\xC3\xA4\r\nl=\xE4\r\n", "S", "k", "\u00C3\u00A4"},
        {"ANSI ending in a lead byte", "[S]\r\nk=a\xC3", "S", "k", "a\u00C3"},
        {"UTF-16BE with mark", std::string("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0v", 16), "S", "k", "v"},
        {"one UTF-16 line with mark", utf16File("[S]"), "S", "", ""},
    };
    for (const auto& c : cases) {
        TNewIniFile ini("/nonexistent-folder/x.ini");
        ini.LoadFromBytes(c.bytes);
        EXPECT_TRUE(ini.SectionExists(c.section)) << c.what;
        EXPECT_EQ(ini.ReadString(c.section, c.ident, ""), c.value) << c.what;
    }
}

// A key before any section is dropped, a line without = is ignored, a header needs no closing
// bracket and ignores text after it. The key is trimmed but the value keeps everything after the
// first =, so "x=1=2" gives 1=2. A line starting with ; that holds = is a key, not a comment.
TEST(NewIniFile, LineRules) {
    TNewIniFile ini("/nonexistent-folder/x.ini");
    std::istringstream text(
        "orphan=dropped\r\n"
        "; comment without equals\n"
        "[First\n"
        "  \tName \t=  value \n"
        "a[b=c\n"
        ";c=not a comment\n"
        "\n"
        "[Second] trailing\n"
        "x=1=2\n");
    ini.LoadFromTextfile(text);
    ASSERT_EQ(ini.Sections().size(), 2u);
    EXPECT_EQ(ini.Sections()[0].Name, "First");
    EXPECT_EQ(ini.ReadString("First", "Name", ""), "  value ");
    EXPECT_EQ(ini.ReadString("First", "a[b", ""), "c");
    EXPECT_EQ(ini.ReadString("First", ";c", ""), "not a comment");
    EXPECT_EQ(ini.ReadString("Second", "x", ""), "1=2");
    EXPECT_EQ(ini.ReadString("First", "orphan", "none"), "none");
}

// S and s are kept as two sections; lookups use the first, so b in s is not found through S.
// WriteString appends to the first S, DeleteKey trims its ident and removes the first a so the
// second shows, and EraseSection removes only the first S, after which S finds s.
TEST(NewIniFile, DuplicatesActOnTheFirstAndAreKept) {
    TNewIniFile ini("/nonexistent-folder/x.ini");
    ini.LoadFromBytes(utf16File("[S]\r\na=1\r\na=2\r\n[s]\r\nb=3\r\n"));
    EXPECT_EQ(ini.ReadString("S", "a", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "b", "missing"), "missing");
    ini.WriteString("S", "b", "4");
    EXPECT_EQ(ini.ToFileBytes(), utf16File("[S]\r\na=1\r\na=2\r\nb=4\r\n[s]\r\nb=3\r\n"));
    ini.DeleteKey("S", " a ");
    EXPECT_EQ(ini.ReadString("S", "a", ""), "2");
    ini.EraseSection("S");
    EXPECT_EQ(ini.ReadString("S", "b", ""), "3");
}

struct IntCase {
    const char* text;
    std::int32_t expected;
};

// ReadInteger takes decimal, 0x or $ hex, an optional sign and surrounding blanks; empty text,
// trailing text, inner blanks or a value beyond 32 bits give the default -7. Hex is read as 32
// bits, so 0xFFFFFFFF gives -1, while decimal 2147483648 is out of range.
TEST(NewIniFile, ReadIntegerAndReadBool) {
    const IntCase cases[] = {
        {"0x1F", 31},       {" 12 ", 12},
        {"0x", -7},         {"$1f", 31},
        {"-$10", -16},      {"+5", 5},
        {"abc", -7},        {"", -7},
        {"12a", -7},        {"2147483647", 2147483647},
        {"2147483648", -7}, {"-2147483648", INT32_MIN},
        {"0xFFFFFFFF", -1}, {"0x100000000", -7},
        {"1 2", -7},
    };
    for (const auto& c : cases) {
        TNewIniFile ini("/nonexistent-folder/x.ini");
        ini.WriteString("S", "k", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "k", -7), c.expected) << '"' << c.text << '"';
    }
    TNewIniFile ini("/nonexistent-folder/x.ini");
    // Any nonzero integer reads true and 0 false; text that is no integer gives the default, so
    // yes reads true under default true and word false under default false.
    const std::pair<const char*, bool> bools[] = {{"2", true}, {"-1", true}, {"0", false}, {"yes", true}};
    for (const auto& [text, expected] : bools) {
        ini.WriteString("B", "k", text);
        EXPECT_EQ(ini.ReadBool("B", "k", true), expected) << text;
    }
    ini.WriteString("B", "k", "word");
    EXPECT_FALSE(ini.ReadBool("B", "k", false));
    EXPECT_FALSE(ini.ReadBool("B", "missing", false));
}

// Each test gets a fresh temporary folder with the file name in it.
class IniFileOnDisk : public ::testing::Test {
  protected:
    TempDir dir;
    std::string name = dir.file("DEFAULT.QZC");
};

// Constructing and destroying alone writes a file holding only the UTF-16LE mark when none
// existed.
TEST_F(IniFileOnDisk, MissingFileIsCreatedEvenWhenOnlyRead) {
    { TNewIniFile ini(name); }
    EXPECT_EQ(readBytes(name), "\xFF\xFE");
}

// A file that was only read is neither rewritten nor backed up.
TEST_F(IniFileOnDisk, ExistingFileUntouchedWhenNothingWritten) {
    writeBytes(name, "[S]\r\nk=1\r\n");
    {
        TNewIniFile ini(name);
        EXPECT_EQ(ini.ReadInteger("S", "k", 0), 1);
    }
    EXPECT_EQ(readBytes(name), "[S]\r\nk=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(TNewIniFile::BackupName(name)));
}

// A file written by hand in UTF-8 without a mark keeps its umlauts when
// the program writes it back; one in the ANSI code page keeps them too.
TEST_F(IniFileOnDisk, AHandWrittenFileWithoutMarkKeepsItsUmlautsWhenWrittenBack) {
    const struct {
        const char* what;
        const char* bytes;
    } cases[] = {{"UTF-8", "[Ger\xC3\xA4te]\r\nName=Messschieber M\xC3\xBCller\r\n"},
                 {"ANSI", "[Ger\xE4te]\r\nName=Messschieber M\xFCller\r\n"}};
    // The same file is written anew in each pass; both encodings must come out as the same
    // UTF-16LE text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(name, c.bytes);
        {
            TNewIniFile ini(name);
            EXPECT_EQ(ini.ReadString("Ger\u00E4te", "Name", ""), "Messschieber M\u00FCller");
            ini.WriteString("Ger\u00E4te", "Added", "1");
        }
        EXPECT_EQ(readBytes(name),
                  utf16File("[Ger\u00E4te]\r\nName=Messschieber M\u00FCller\r\nAdded=1\r\n"));
    }
}

// Writing an equal value still marks the file changed, so closing rewrites it as UTF-16LE.
TEST_F(IniFileOnDisk, SameValueStillRewritesAndBackupHoldsThePreviousVersion) {
    writeBytes(name, "[S]\r\nk=1\r\n");
    {
        TNewIniFile ini(name);
        ini.WriteString("S", "k", "1");
        EXPECT_TRUE(ini.Changed());
    }
    // BackupName replaces the extension, here .QZC, with .bak.
    EXPECT_EQ(TNewIniFile::BackupName(name), dir.file("DEFAULT.bak"));
    EXPECT_EQ(readBytes(dir.file("DEFAULT.bak")), "[S]\r\nk=1\r\n");
    EXPECT_EQ(readBytes(name), utf16File("[S]\r\nk=1\r\n"));
    {
        TNewIniFile ini(name);
        ini.WriteString("S", "k", "2");
    }
    // The backup follows the file: it holds the version just replaced.
    EXPECT_EQ(readBytes(dir.file("DEFAULT.bak")), utf16File("[S]\r\nk=1\r\n"));
    EXPECT_EQ(readBytes(name), utf16File("[S]\r\nk=2\r\n"));
    // The temporary file is gone after a successful write.
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp~"));
}

// FlushBuffer returns false, keeps Changed set and names the file in LastError, leaving the old
// file as it was; once the blocking folder is removed a second flush succeeds and clears Changed.
TEST_F(IniFileOnDisk, FailedWriteKeepsTheOldFileAndTheChange) {
    writeBytes(name, "[S]\r\nk=old\r\n");
    TNewIniFile ini(name);
    ini.WriteString("S", "k", "new");
    // A folder in the place of the temporary file makes the write fail.
    std::filesystem::create_directory(name + ".tmp~");
    EXPECT_FALSE(ini.FlushBuffer());
    EXPECT_TRUE(ini.Changed());
    EXPECT_NE(ini.LastError().find("DEFAULT.QZC"), std::string::npos);
    EXPECT_EQ(readBytes(name), "[S]\r\nk=old\r\n");
    std::filesystem::remove(name + ".tmp~");
    EXPECT_TRUE(ini.FlushBuffer());
    EXPECT_FALSE(ini.Changed());
    EXPECT_EQ(readBytes(name), utf16File("[S]\r\nk=new\r\n"));
}

// The file is replaced by a newly written one, so this checks the mode 0664 carries over.
TEST_F(IniFileOnDisk, ReplacedFileKeepsItsMode) {
    writeBytes(name, "[S]\r\nk=1\r\n");
    std::filesystem::permissions(name, std::filesystem::perms(0664));
    TNewIniFile ini(name);
    ini.WriteString("S", "k", "2");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(std::filesystem::status(name).permissions(), std::filesystem::perms(0664));
}

// The missing folder is not created; the write fails, reports why and leaves the change pending.
TEST_F(IniFileOnDisk, MissingFolderWritesNothingAndReportsIt) {
    const std::string missing = dir.file("no/such/x.ini");
    TNewIniFile ini(missing);
    ini.WriteString("S", "k", "v");
    EXPECT_FALSE(ini.FlushBuffer());
    EXPECT_TRUE(ini.Changed());
    EXPECT_FALSE(ini.LastError().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

// A folder in the file's place cannot be read, and the constructor throws IniReadError instead of
// starting empty.
TEST_F(IniFileOnDisk, UnreadableFileRaisesFromTheConstructor) {
    std::filesystem::create_directory(name);
    EXPECT_THROW(TNewIniFile ini(name), IniReadError);
}

// Reading takes two hex digits per character: 41E4F gives two characters and drops the odd digit,
// a bad digit gives the default, and a missing key gives empty text, not the default.
TEST(PgIniFile, HexStrings) {
    tPgIniFile ini("/nonexistent-folder/x.ini");
    ini.WriteHexString("S", "h", "A\u00E4\u20AC");
    EXPECT_EQ(ini.ReadString("S", "h", ""), "41E420AC");
    ini.WriteString("S", "h", "41E4F");
    EXPECT_EQ(ini.ReadHexString("S", "h", "def"), "A\u00E4");
    ini.WriteString("S", "h", "41ZZ");
    EXPECT_EQ(ini.ReadHexString("S", "h", "def"), "def");
    EXPECT_EQ(ini.ReadHexString("S", "missing", "def"), "");
}

// formatGeneralFloat writes the shortest general form with the given separator and E for the
// exponent; ReadFloat accepts either separator and surrounding blanks, and gives the default 9 on
// empty or trailing text.
TEST(PgIniFile, FloatsFollowTheDecimalSeparatorAndReadBoth) {
    struct Case {
        double value;
        char sep;
        const char* text;
    } cases[] = {{1.5, ',', "1,5"},   {1.5, '.', "1.5"},       {-0.25, '.', "-0.25"}, {100, '.', "100"},
                 {1e20, '.', "1E20"}, {1.5e-7, ',', "1,5E-7"}, {0.1, '.', "0.1"}};
    for (const auto& c : cases) EXPECT_EQ(formatGeneralFloat(c.value, c.sep), c.text);
    tPgIniFile ini("/nonexistent-folder/x.ini");
    const std::pair<const char*, double> reads[] = {{"1,5", 1.5}, {"1.5", 1.5}, {" -2 ", -2}, {"+3", 3},
                                                    {"x", 9},     {"", 9},      {"1.5mm", 9}};
    for (const auto& [text, expected] : reads) {
        ini.WriteString("S", "f", text);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 9), expected) << text;
    }
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "missing", 9), 9);
}

// Styles are stored as one digit per flag; a shorter string such as 01 leaves the remaining flags
// false, and a missing key returns the default.
TEST(PgIniFile, FontStyles) {
    tPgIniFile ini("/nonexistent-folder/x.ini");
    ini.WriteFontStyles("S", "f", FontStyles{true, false, true, false});
    EXPECT_EQ(ini.ReadString("S", "f", ""), "1010");
    ini.WriteString("S", "f", "01");
    EXPECT_EQ(ini.ReadFontStyles("S", "f", {}), (FontStyles{false, true, false, false}));
    EXPECT_EQ(ini.ReadFontStyles("S", "missing", {true, true, true, true}),
              (FontStyles{true, true, true, true}));
}

// Dates are day.month.year with an optional time; 09:30 adds 9.5/24 of a day to the whole-day
// value, an impossible date such as 31 February gives the default, and 12:00 alone reads as half a
// day.
TEST(PgIniFile, DatesInTheProgramFormat) {
    tPgIniFile ini("/nonexistent-folder/x.ini");
    ini.WriteString("S", "d", "14.12.2026 09:30:00");
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "d", -1), 46370 + 9.5 / 24);
    ini.WriteString("S", "d", "31.02.2026");
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "d", -1), -1);
    ini.WriteString("S", "t", "12:00");
    EXPECT_DOUBLE_EQ(ini.ReadTime("S", "t", -1), 0.5);
}

// A fixed seed repeats the same 1000 inputs each run; the alphabet mixes brackets, =, ;, line
// breaks, high bytes, zero bytes and both byte-order mark bytes.
TEST(NewIniFile, RandomBytesLoadWithoutHarm) {
    std::mt19937 rng(11);
    const char alphabet[] = "[]=; \r\nab\x80\xE4\0\xFF\xFE";
    for (int seed = 0; seed < 1000; ++seed) {
        std::string bytes(rng() % 80, '\0');
        for (char& c : bytes) c = alphabet[rng() % (sizeof alphabet - 1)];
        SCOPED_TRACE(::testing::PrintToString(bytes));
        TNewIniFile ini("/nonexistent-folder/x.ini");
        ini.LoadFromBytes(bytes);
        // What was loaded writes out and loads again to the same sections,
        // keys and values, and so to the same bytes.
        TNewIniFile again("/nonexistent-folder/y.ini");
        again.LoadFromBytes(ini.ToFileBytes());
        ASSERT_EQ(again.Sections().size(), ini.Sections().size());
        for (std::size_t i = 0; i < ini.Sections().size(); ++i) {
            const TIniSection& a = ini.Sections()[i];
            const TIniSection& b = again.Sections()[i];
            EXPECT_EQ(b.Name, a.Name);
            ASSERT_EQ(b.Liste.size(), a.Liste.size()) << a.Name;
            for (std::size_t k = 0; k < a.Liste.size(); ++k) {
                EXPECT_EQ(b.Liste[k].Ident, a.Liste[k].Ident);
                EXPECT_EQ(b.Liste[k].Value, a.Liste[k].Value);
            }
        }
        EXPECT_EQ(again.ToFileBytes(), ini.ToFileBytes());
    }
}

// Line breaks are removed from values, so no value can start a new section or key; names holding a
// line break, = or ], or that would read back as another line, are refused, leaving S with only Id
// and Next.
TEST(NewIniFile, LineBreaksNeverSplitAStoredLine) {
    TNewIniFile ini("/nonexistent-folder/x.ini");
    ini.WriteString("S", "Id", "AB\r\n[Other]\r\nKey=1\nC");
    ini.WriteString("S", "Next", "2");
    // Names that would split the line or not read back are refused.
    ini.WriteString("S\r\n[T]", "K", "v");
    ini.WriteString("S", "K\nX", "v");
    ini.WriteString("S", "K=X", "v");
    ini.WriteString("S]", "K", "v");
    ini.WriteString("A=B", "K", "v");  // after [S] it would read as the key "[A" of S

    TNewIniFile again("/nonexistent-folder/y.ini");
    again.LoadFromBytes(ini.ToFileBytes());
    ASSERT_EQ(again.Sections().size(), 1u);
    std::vector<std::string> keys;
    again.ReadSection("S", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"Id", "Next"}));
    EXPECT_EQ(again.ReadString("S", "Id", "?"), "AB[Other]Key=1C");
    EXPECT_EQ(again.ReadString("S", "Next", "?"), "2");
    // CleanValue drops control characters such as tab, 0x01 and 0x7F but keeps the UTF-8 bytes of
    // ä.
    EXPECT_EQ(TNewIniFile::CleanValue("a\tb\x01\x7F\xC3\xA4"), "ab\xC3\xA4");
}

}  // namespace
}  // namespace quorix
