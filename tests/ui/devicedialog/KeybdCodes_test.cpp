/*
 * Checks how the keyboard section shows, takes and resets key codes. Codes below 256 are bytes of
 * windows-1252, shown as themselves from 32 up and as "<n>" below. Named keys come from CtrlCodes
 * and show as their caption in angle brackets; a code with no caption shows its number.
 * TypedCharacter maps a typed character back through the same code page, so a stored code is one
 * the field can show. ResetKeybdEnd gives the default end-key groups.
 */
#include "ui/devicedialog/sections/KeybdCodes.h"

#include <gtest/gtest.h>

#include "foundation/CodePage.h"

namespace quorix {
namespace {

struct ShowCase {
    const char* name;
    int code;
    const char* shown;
};

class ShowKeybdCodeTest : public ::testing::TestWithParam<ShowCase> {};

// The windows-1252 page is passed explicitly, so bytes 0x80 to 0x9F show as that page's characters
// rather than as Latin-1 controls.
TEST_P(ShowKeybdCodeTest, ShowsTheCodeAsTheFieldDoes) {
    EXPECT_EQ(KeybdCodeText(GetParam().code, CodePage::windows1252()), GetParam().shown);
}

// The cases sit on the borders. 0 shows nothing, and 31 is the last code shown in brackets. 32 is
// the first shown as a character, and 256 is the first above the byte range; it has no caption, so
// it shows as a number.
INSTANTIATE_TEST_SUITE_P(Codes, ShowKeybdCodeTest,
                         ::testing::Values(ShowCase{"Nothing", 0, ""}, ShowCase{"ControlCharacter", 9, "<9>"},
                                           ShowCase{"LastControlCharacter", 31, "<31>"},
                                           ShowCase{"Blank", 32, " "}, ShowCase{"Letter", 97, "a"},
                                           // windows-1252, not Latin-1: 0x80 is the euro sign.
                                           ShowCase{"EuroOfTheCodePage", 0x80, "\u20AC"},
                                           ShowCase{"UUmlaut", 0xFC, "\u00FC"},
                                           ShowCase{"NamedKey", 527, "<ESCAPE>"},
                                           ShowCase{"Enter", 513, "<ENTER>"},
                                           ShowCase{"UnknownNamedKey", 600, "<600>"},
                                           ShowCase{"JustAboveTheCharacters", 256, "<256>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// CtrlCodes has sixteen entries. Entry 8 is an empty slot with code 0 and no caption, which the
// loop below skips.
TEST(CtrlCodesTest, TheListHoldsSixteenKeysWithTheEmptyNinth) {
    ASSERT_EQ(CtrlCodes.size(), 16u);
    EXPECT_EQ(CtrlCodes[0].Code, 513);
    EXPECT_EQ(CtrlCodes[8].Code, 0);
    EXPECT_EQ(CtrlCodes[8].Caption, "");
    EXPECT_EQ(CtrlCodes[15].Code, 546);
    // Every named key is 500 + its virtual key, so the output can type it.
    for (const rCtrlCodes& c : CtrlCodes) {
        if (c.Code == 0) continue;
        EXPECT_GE(c.Code, 500) << c.Caption;
    }
    std::string caption;
    // CtrlCodeCaption looks a caption up by code and returns false when no entry has that code;
    // what it leaves in `caption` then is not checked.
    EXPECT_TRUE(CtrlCodeCaption(509, caption));
    EXPECT_EQ(caption, "TAB");
    EXPECT_FALSE(CtrlCodeCaption(600, caption));
}

struct TypedCase {
    const char* name;
    char32_t typed;
    TypedKeyAction action;
    int code;
};

class TypedCharacterTest : public ::testing::TestWithParam<TypedCase> {};

// A storable character becomes its code-page byte. Backspace clears the field with code 0, and
// return and escape are ignored. A character with no windows-1252 byte is refused with code 0.
TEST_P(TypedCharacterTest, OnlyCharactersOfTheCodePageBecomeCodes) {
    const TypedKey k = TypedCharacter(GetParam().typed, CodePage::windows1252());
    EXPECT_EQ(k.action, GetParam().action);
    EXPECT_EQ(k.code, GetParam().code);
}

// ß keeps 0xDF because windows-1252 and Unicode agree there. U+03A9 and the emoji have no byte in
// the page and are refused.
INSTANTIATE_TEST_SUITE_P(Characters, TypedCharacterTest,
                         ::testing::Values(TypedCase{"Letter", U'a', TypedKeyAction::Store, 97},
                                           TypedCase{"Blank", U' ', TypedKeyAction::Store, 32},
                                           TypedCase{"Backspace", U'\b', TypedKeyAction::Clear, 0},
                                           TypedCase{"Return", U'\r', TypedKeyAction::Ignore, 0},
                                           TypedCase{"Escape", 0x1B, TypedKeyAction::Ignore, 0},
                                           // Through the code page: the euro sign is byte 0x80, not
                                           // code 8364, which would be read as a named key.
                                           TypedCase{"Euro", 0x20AC, TypedKeyAction::Store, 0x80},
                                           TypedCase{"SharpS", 0xDF, TypedKeyAction::Store, 0xDF},
                                           TypedCase{"NotInTheCodePage", 0x3A9, TypedKeyAction::Refuse, 0},
                                           TypedCase{"Emoji", 0x1F600, TypedKeyAction::Refuse, 0},
                                           // Latin-1 would make U+0080 byte 0x80, the euro sign of
                                           // windows-1252.
                                           TypedCase{"Latin1OnlyControl", 0x80, TypedKeyAction::Refuse, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// By default the first end group holds only 509 (TAB) as separator, the second only 513 (ENTER),
// and the third is empty; unused slots are 0.
TEST(KeybdEndResetTest, SeparatorTabFirstEndEnterSecondNothing) {
    const KeybdEndCodes codes = ResetKeybdEnd();
    EXPECT_EQ(codes[0], (tEndKeyGroup{509, 0, 0}));
    EXPECT_EQ(codes[1], (tEndKeyGroup{513, 0, 0}));
    EXPECT_EQ(codes[2], (tEndKeyGroup{0, 0, 0}));
}

}  // namespace
}  // namespace quorix
