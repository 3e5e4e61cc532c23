#include <gtest/gtest.h>

#include <string_view>

#include "foundation/Trim.h"

namespace quorix {
namespace {

// The four rules differ exactly in which end characters they take: the same
// input through each shows it.
TEST(Trim, EachRuleTakesOnlyItsCharacters) {
    constexpr std::string_view text = "\r\n\t \x01 12,5 \x01\t \r\n";
    EXPECT_EQ(TrimSpaces(" \t12,5\t "), "\t12,5\t");
    EXPECT_EQ(TrimSpacesAndTabs(" \t12,5\r "), "12,5\r");
    EXPECT_EQ(TrimWhiteSpace("\v\f\r\n\t 12,5 \x01"), "12,5 \x01");
    EXPECT_EQ(TrimControlsAndSpaces(text), "12,5");
    EXPECT_EQ(TrimControlsAndSpaces("\x7f" "a\x7f"), "\x7f" "a\x7f");  // DEL is not a control here
    // Inner characters stay; bytes above 0x7f are text.
    EXPECT_EQ(TrimControlsAndSpaces(" a \t b\xb0 "), "a \t b\xb0");
    for (std::string_view empty : {"", " ", "\t\r\n "}) {
        EXPECT_EQ(TrimControlsAndSpaces(empty), "");
        EXPECT_EQ(TrimWhiteSpace(empty), "");
    }
}

}  // namespace
}  // namespace quorix
