#include "platform/keyboard/VirtualKeyMap.h"

#include <gtest/gtest.h>

#include "platform/keyboard/VirtualKeys.h"

namespace quorix {
namespace {

struct KeyCase {
    std::uint16_t vk;
    std::uint32_t keysym;
};

// The request keys, the named end keys and the keys a value is typed with
// must survive the trip to the display and back.
TEST(VirtualKeyMap, KeysRoundTripThroughKeysyms) {
    const KeyCase cases[] = {
        {VK_F1, 0xffbe},
        {VK_F12, 0xffc9},
        {VK_F24, 0xffd5},
        {VK_PRIOR, 0xff55},
        {VK_NEXT, 0xff56},
        {VK_LEFT, 0xff51},
        {VK_RIGHT, 0xff53},
        {VK_UP, 0xff52},
        {VK_DOWN, 0xff54},
        {VK_HOME, 0xff50},
        {VK_END, 0xff57},
        {VK_RETURN, 0xff0d},
        {VK_TAB, 0xff09},
        {VK_BACK, 0xff08},
        {VK_CLEAR, 0xff0b},
        {VK_ESCAPE, 0xff1b},
        {VK_SPACE, 0x20},
        {VK_DELETE, 0xffff},
        {VK_INSERT, 0xff63},
        {VK_SHIFT, 0xffe1},
        {VK_CONTROL, 0xffe3},
        {VK_MENU, 0xffe9},
        {VK_RMENU, 0xfe03},
        {'A', 'a'},
        {'Z', 'z'},
        {'0', '0'},
        {'9', '9'},
        {VK_NUMPAD0, 0xffb0},
        {VK_NUMPAD0 + 9, 0xffb9},
        {VK_DECIMAL, 0xffae},
        {VK_OEM_COMMA, ','},
        {VK_OEM_PERIOD, '.'},
        {VK_OEM_MINUS, '-'},
        {VK_OEM_102, '<'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(keysymForVirtualKey(c.vk), c.keysym);
        EXPECT_EQ(virtualKeyForKeysym(c.keysym), c.vk);
    }
}

TEST(VirtualKeyMap, OtherKeysymsOfTheSameKey) {
    const KeyCase cases[] = {
        {'A', 'A'},
        {VK_PRIOR, 0xff9a},
        {VK_NEXT, 0xff9b},
        {VK_LEFT, 0xff96},
        {VK_RIGHT, 0xff98},
        {VK_RETURN, 0xff8d},
        {VK_RMENU, 0xffea},
        {VK_TAB, 0xfe20},
        {0, 0xe4},
        {0, 0x20ac | 0x01000000},
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(virtualKeyForKeysym(c.keysym), c.vk);
    }
    EXPECT_EQ(keysymForVirtualKey(0), 0u);
    EXPECT_EQ(keysymForVirtualKey(0xFF), 0u);
}

TEST(VirtualKeyMap, CharactersToKeysyms) {
    const std::pair<char32_t, std::uint32_t> cases[] = {
        {U'a', 'a'},
        {U' ', 0x20},
        {U'~', '~'},
        {U'\u00E4', 0xe4},
        {U'\u00B5', 0xb5},
        {U'\r', 0xff0d},
        {U'\n', 0xff0d},
        {U'\t', 0xff09},
        {U'\b', 0xff08},
        {0x1B, 0xff1b},
        {U'\u20AC', 0x10020ac},
        {U'\U0001F600', 0x101f600},
        {0x01, 0},
        {0x7F, 0},
        {0x9F, 0},
        {0xD800, 0},
        {0x110000, 0},
    };
    for (const auto& [ch, keysym] : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(ch));
        EXPECT_EQ(keysymForCharacter(ch), keysym);
    }
}

}  // namespace
}  // namespace quorix
