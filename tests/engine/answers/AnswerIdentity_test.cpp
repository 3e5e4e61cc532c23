/*
 * Checks the answer-parsing helpers on their own: number conversion with fallback to zero, part
 * and serial numbers in each identity form, version and device-type answers, and recognition and
 * cleaning of error answers. Every table case runs under SCOPED_TRACE with its input, so a failure
 * names the text that caused it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/answers/AnswerIdentity.h"
#include "engine/answers/AnswerInterpret.h"

namespace quorix {
namespace {

// NumberOr0 accepts only an all-digit text, apart from surrounding blanks, while DigitsNumberOr0
// collects the digits and skips everything else: "47a11" gives 0 and 4711, "-5" gives 0 and 5.
// Both yield 0 beyond the 32-bit range, so "4294967296" is 0, and both read leading zeros as
// decimal.
TEST(AnswerIdentityTest, NumbersFallBackToZero) {
    struct Case {
        std::string text;
        std::uint32_t number;
        std::uint32_t digits;
    };
    const std::vector<Case> cases = {
        {"4711", 4711, 4711}, {"  4711 ", 4711, 4711},
        {"", 0, 0},           {"47a11", 0, 4711},
        {"-5", 0, 5},         {"4294967295", 4294967295u, 4294967295u},
        {"4294967296", 0, 0}, {"99999999999999", 0, 0},
        {"abc", 0, 0},        {"0815", 815, 815},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberOr0(c.text), c.number);
        EXPECT_EQ(DigitsNumberOr0(c.text), c.digits);
    }
}

TEST(AnswerIdentityTest, PartAndSerialNumberOfTheTsForm) {
    struct Case {
        std::string answer;
        std::optional<tIdentity> id;
    };
    // A T without a following S, or the reverse, gives nullopt. Text before the T and after the
    // serial number is ignored. Unreadable numbers become 0 without rejecting the answer, and only
    // eight serial characters are read, so "123456789" gives 12345678.
    const std::vector<Case> cases = {
        {"T 123456789 S 12345678", tIdentity{123456789, 12345678}},
        {"ID T 4711 S 00000042 X", tIdentity{4711, 42}},
        {"T 12x4 S abcdefgh", tIdentity{0, 0}},
        {"T 4711 S 123456789", tIdentity{4711, 12345678}},  // eight characters at most
        {"T 4711 S 1234", tIdentity{4711, 1234}},
        {"T 99999999999 S 1", tIdentity{0, 1}},
        {"S 5 T 4711", tIdentity{4711, 0}},  // no serial number after the part number
        {"T 4711", std::nullopt},
        {"S 4711", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(ParseTsIdentity(c.answer), c.id);
    }
}

TEST(AnswerIdentityTest, FormsOfTheOtherDescriptions) {
    // Both parsers accept the long and the short keyword. A keyword without a number gives 0,
    // while a text with no keyword gives nullopt.
    EXPECT_EQ(ParseArtPartNumber("ART 4711"), 4711u);
    EXPECT_EQ(ParseArtPartNumber("T 4712"), 4712u);
    EXPECT_EQ(ParseArtPartNumber("ART x"), 0u);
    EXPECT_EQ(ParseArtPartNumber("nothing"), std::nullopt);

    EXPECT_EQ(ParseSnSerialNumber("SN 0815"), 815u);
    // The serial number collects digits around other characters, as DigitsNumberOr0 does: "12-34"
    // gives 1234.
    EXPECT_EQ(ParseSnSerialNumber("S 12-34"), 1234u);
    EXPECT_EQ(ParseSnSerialNumber("SN"), 0u);
    EXPECT_EQ(ParseSnSerialNumber("nothing"), std::nullopt);

    // The number after the last underscore counts. Up to four leading parts are dropped, a fifth
    // gives 0, and a text without an underscore is read whole.
    EXPECT_EQ(ParseUnderscorePartNumber("AB_CD_123"), 123u);
    EXPECT_EQ(ParseUnderscorePartNumber("a_b_c_d_77"), 77u);
    EXPECT_EQ(ParseUnderscorePartNumber("a_b_c_d_e_77"), 0u) << "four parts are dropped at most";
    EXPECT_EQ(ParseUnderscorePartNumber("_"), 0u);
    EXPECT_EQ(ParseUnderscorePartNumber("555"), 555u);
}

TEST(AnswerIdentityTest, VersionAnswers) {
    // The text after the first blank has its underscores turned into dots and keeps any suffix,
    // while the number is made of its digits alone. Without a blank the whole answer is the text,
    // and an answer without digits or beyond the 32-bit range gives nullopt.
    EXPECT_EQ(ParseVersion("VER1 1_23"), (tVersion{"1.23", 123}));
    EXPECT_EQ(ParseVersion("VER 2_0_1 beta"), (tVersion{"2.0.1 beta", 201}));
    EXPECT_EQ(ParseVersion("VER12"), (tVersion{"VER12", 12}));
    EXPECT_EQ(ParseVersion("VER1 x_y"), std::nullopt);
    EXPECT_EQ(ParseVersion("VER1 99999999999"), std::nullopt);
}

TEST(AnswerIdentityTest, TypeAnswers) {
    struct Case {
        std::string answer;
        std::string type;
    };
    // Prefix codes match with or without a blank before the number, the K7305 code matches
    // anywhere in the answer, and matching is exact and case-sensitive: a trailing blank or lower
    // case gives "".
    const std::vector<Case> cases = {
        {"DN5300W Zorv", "Dornatrix 5300W"},
        {"DN 5300W Zorv", "Dornatrix 5300W"},
        {"DN5300Wi Zorv", "Dornatrix 5300Wi"},
        {"DN 5300Wi Zorv", "Dornatrix 5300Wi"},
        {"DN5301W Zorv", "Dornatrix 5301W"},
        {"DN 5301W Zorv", "Dornatrix 5301W"},
        {"DN5301Wi Zorv", "Dornatrix 5301Wi"},
        {"DN 5301Wi Zorv", "Dornatrix 5301Wi"},
        {"xxK7305yy", "Vastigon K7305"},
        {"DN5300W Zorv ", ""},
        {"dn5300w zorv", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(DeviceTypeOfAnswer(c.answer), c.type);
    }
}

TEST(AnswerErrorTest, WhatCountsAsAnErrorAndHowItIsShown) {
    // "ERR" counts anywhere in the answer and only in upper case. ERR6 is not an error for the
    // K7305 type, but it is for other types.
    EXPECT_TRUE(AnswerIsError("ERR3", ""));
    EXPECT_TRUE(AnswerIsError("xERR", "Vastigon K7305"));
    EXPECT_TRUE(AnswerIsError("ERR7", "Vastigon K7305"));
    EXPECT_FALSE(AnswerIsError("ERR6", "Vastigon K7305"));
    EXPECT_TRUE(AnswerIsError("ERR6", "Vastigon 615"));
    EXPECT_FALSE(AnswerIsError("err3", ""));
    EXPECT_FALSE(AnswerIsError("12.34", ""));

    // Control characters, including ESC, CR, LF, NUL and DEL, are removed, while bytes of 0x80 and
    // above are kept.
    EXPECT_EQ(PlainErrorText("ERR3"), "ERR3");
    EXPECT_EQ(PlainErrorText("ERR\x1b[2J3\r\n"), "ERR[2J3");
    EXPECT_EQ(PlainErrorText(std::string("E\0R\x7FR", 5)), "ERR");
    EXPECT_EQ(PlainErrorText("ERR \xE4"), "ERR \xE4") << "bytes of the code page stay";
}

}  // namespace
}  // namespace quorix
