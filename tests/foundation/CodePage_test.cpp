/*
 * Checks the conversions between bytes and text: the windows-1252 and ISO-8859-1 code pages to and
 * from UTF-8, the program-wide ANSI page chosen by name, UTF-16 in both byte orders, and the UTF-8
 * validity test. Fixed cases pin single mappings and how broken input is handled, while round
 * trips over all 256 bytes and over random input check that no text is lost or broken.
 * SelectionByName changes the global ANSI page and sets it back before it ends.
 */
#include "foundation/CodePage.h"

#include <gtest/gtest.h>

#include <random>

namespace quorix {
namespace {

struct ByteCase {
    unsigned char byte;
    const char* utf8;
};

TEST(CodePage, Windows1252MapsTheSpecialRowAndLatin1) {
    // Each byte must map to its UTF-8 text and come back as the same single byte; 0x81 has no
    // character in the page and still round-trips.
    const ByteCase cases[] = {
        {0x41, "A"},      {0x80, "\u20AC"}, {0x84, "\u201E"}, {0x93, "\u201C"},
        {0x96, "\u2013"}, {0x9F, "\u0178"}, {0xA0, "\u00A0"}, {0xB5, "\u00B5"},
        {0xE4, "\u00E4"}, {0xFF, "\u00FF"}, {0x81, "\u0081"},  // undefined bytes keep their value as C1
                                                               // controls
    };
    const CodePage& cp = CodePage::windows1252();
    for (const auto& c : cases) {
        const std::string bytes(1, static_cast<char>(c.byte));
        EXPECT_EQ(cp.toUtf8(bytes), c.utf8) << int(c.byte);
        EXPECT_EQ(cp.fromUtf8(c.utf8), bytes) << int(c.byte);
    }
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    std::string all;
    // All 256 byte values in one string, NUL included, since push_back keeps the embedded zero
    // byte.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (const CodePage* cp : {&CodePage::windows1252(), &CodePage::iso88591()})
        EXPECT_EQ(cp->fromUtf8(cp->toUtf8(all)), all) << cp->name();
}

TEST(CodePage, CharactersThePageLacksBecomeQuestionMarks) {
    // Each character the page lacks becomes exactly one '?', whether it takes three bytes in UTF-8
    // or two.
    EXPECT_EQ(CodePage::windows1252().fromUtf8("a\u4E2Db\u0394"), "a?b?");
    EXPECT_EQ(CodePage::iso88591().fromUtf8("\u20AC"), "?");
    // Broken UTF-8 does not swallow the following characters.
    EXPECT_EQ(CodePage::windows1252().fromUtf8("x\xC3y"), "x?y");
}

TEST(CodePage, SelectionByName) {
    EXPECT_EQ(CodePage::byName("CP1252"), &CodePage::windows1252());
    EXPECT_EQ(CodePage::byName("Latin1"), &CodePage::iso88591());
    EXPECT_EQ(CodePage::byName("koi8-r"), nullptr);
    EXPECT_FALSE(selectAnsiCodePage("koi8-r"));
    EXPECT_EQ(&ansiCodePage(), &CodePage::windows1252());
    ASSERT_TRUE(selectAnsiCodePage("iso-8859-1"));
    // Under ISO-8859-1, byte 0x80 is the C1 control of the same value, unlike under windows-1252
    // two lines below.
    EXPECT_EQ(ansiToUtf8("\x80"), "\u0080");
    // Restores the global page so tests run after this one see windows-1252 again.
    setAnsiCodePage(CodePage::windows1252());
    EXPECT_EQ(ansiToUtf8("\x80"), "\u20AC");
}

TEST(Utf16, ConvertsBothWaysIncludingSurrogatePairs) {
    const std::string utf8 = "A\u00E4\u20AC\U0001F600";
    const std::string le = utf8ToUtf16le(utf8);
    // Ten bytes: two each for the first three characters and four for the surrogate pair; the
    // explicit length is needed because the literal holds zero bytes that would end a C string.
    EXPECT_EQ(le, std::string("A\0\xE4\0\xAC\x20\x3D\xD8\x00\xDE", 10));
    const auto* p = reinterpret_cast<const unsigned char*>(le.data());
    EXPECT_EQ(utf16leToUtf8({p, le.size()}), utf8);
}

TEST(Utf16, BrokenInputBecomesReplacementCharacters) {
    const unsigned char loneHigh[] = {0x3D, 0xD8, 0x41, 0x00};
    // The lone high surrogate becomes one replacement character without swallowing the 'A' after
    // it.
    EXPECT_EQ(utf16leToUtf8(loneHigh), "\uFFFDA");
    const unsigned char oddByte[] = {0x41, 0x00, 0x42};
    EXPECT_EQ(utf16leToUtf8(oddByte), "A");
    const unsigned char be[] = {0x00, 0x41, 0x20, 0xAC};
    EXPECT_EQ(utf16beToUtf8(be), "A\u20AC");
    // Overlong and surrogate encodings in UTF-8 are not accepted.
    EXPECT_EQ(utf8ToUtf16le("\xC0\xAF"), std::string("\xFD\xFF\xFD\xFF", 4));
    // Each byte of a rejected sequence becomes its own unit: two units for the two-byte input
    // above, three for this three-byte one.
    EXPECT_EQ(utf8ToUtf16le("\xED\xA0\x80"), std::string("\xFD\xFF\xFD\xFF\xFD\xFF", 6));
}

TEST(Utf8, WellFormedTextIsToldFromAnsiText) {
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"plain ASCII\r\n", true},
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         true},
        {"\xEF\xBF\xBD", true},  // the replacement character itself
        {"Gr\xF6\xDF"
         "e",
         false},                      // windows-1252
        {"\xC3", false},              // cut off
        {"\xC3\xA4\xE4", false},      // good, then ANSI
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(isValidUtf8(bytes), valid) << testing::PrintToString(bytes);
}

TEST(Utf16, RandomBytesAlwaysGiveValidUtf8) {
    // A fixed seed keeps the 500 inputs, 0 to 63 bytes each, the same on every run.
    std::mt19937 rng(7);
    for (int seed = 0; seed < 500; ++seed) {
        std::string bytes(rng() % 64, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::string utf8 = utf16leToUtf8({p, bytes.size()});
        // Valid UTF-8 converts to UTF-16 and back unchanged.
        const std::string again = utf8ToUtf16le(utf8);
        const auto* q = reinterpret_cast<const unsigned char*>(again.data());
        EXPECT_EQ(utf16leToUtf8({q, again.size()}), utf8);
        // fromUtf8 must leave something for every nonempty input, even when the bytes are not
        // UTF-8, so the round trip is empty only when the input was.
        EXPECT_EQ(CodePage::windows1252().toUtf8(CodePage::windows1252().fromUtf8(bytes)).empty(),
                  bytes.empty());
    }
}

}  // namespace
}  // namespace quorix
