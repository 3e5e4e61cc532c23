#include <gtest/gtest.h>

#include <string>

#include "foundation/CodePage.h"
#include "foundation/KeyboardEmulation.h"
#include "platform/display/DisplayLoss.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/keyboard/XTestKeySink.h"
#include "tests/platform/x11support/XvfbTest.h"

// Last: Xlib's macros (None, Bool) clash with names of gtest and of the
// program.
#include "tests/platform/x11support/TypingTarget.h"

namespace quorix {
namespace {

// The text of the keys the window read (Enter reads as CR), UTF-8 encoded.
std::string Typed(x11test::TypingTarget& target, std::size_t characters) {
    std::string utf8;
    for (const KeySym keysym : target.readKeys(characters)) {
        char32_t c = U'?';
        if (keysym == XK_Return)
            c = U'\r';
        else if (keysym == XK_Tab)
            c = U'\t';
        else if (keysym == XK_EuroSign)
            c = U'\u20AC';
        else if (keysym < 0x100)
            c = static_cast<char32_t>(keysym);
        else if ((keysym & 0xff000000) == 0x01000000)
            c = static_cast<char32_t>(keysym & 0xffffff);
        appendUtf8(utf8, c);
    }
    return utf8;
}

struct TypingCase {
    const char* layout;
    const char* text;
    bool typed;            // every character has a key on the layout
    std::uint16_t endKey;  // pressed after the text; 0 for none
    const char* expected;  // what the window reads
};

using XTestKeySinkTest = x11test::XvfbTest;

// Values are typed with the decimal separator of the gauge, umlauts and
// shifted characters from the layout's own keys, AltGr characters on their
// level; what a layout lacks is reported and left out.
TEST_F(XTestKeySinkTest, TypesTextIntoTheFocusedWindow) {
    const TypingCase cases[] = {
        {"us", "12.5", true, VK_RETURN, "12.5\r"},
        {"us", "-0,75 Ab!", true, VK_TAB, "-0,75 Ab!\t"},
        {"us",
         "1\xC3\xA4"
         "2",
         false, 0, "12"},
        {"de", "12,5", true, VK_RETURN, "12,5\r"},
        {"de", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x9F", true, 0,
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x9F"},
        {"de", "Zy@\xE2\x82\xAC\xC2\xB5", true, 0, "Zy@\xE2\x82\xAC\xC2\xB5"},
        {"de", "-12.5 mm", true, VK_RETURN, "-12.5 mm\r"},
    };
    for (const bool batched : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.layout) + " \"" + c.text +
                         (batched ? "\" batched" : "\" single events"));
            ASSERT_EQ(x11test::runWithDisplay({"setxkbmap", c.layout}, server_->display()), 0);
            x11test::TypingTarget target(server_->display());
            ASSERT_TRUE(target.ok());
            std::string error;
            auto sink = XTestKeySink::open(server_->display(), error);
            ASSERT_TRUE(sink) << error;
            KeyboardEmulation keyboard;
            keyboard.setSink(sink.get());
            keyboard.UseSendInput = batched;
            EXPECT_EQ(keyboard.SendKeybdString(c.text), c.typed);
            if (c.endKey != 0) {
                EXPECT_TRUE(keyboard.SendVirtualKey(c.endKey));
            }
            const std::string expected = c.expected;
            std::size_t characters = 0;
            for (const char byte : expected) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
            EXPECT_EQ(Typed(target, characters), expected);
        }
    }
}

TEST_F(XTestKeySinkTest, KeyScanReportsKeysAndLevels) {
    ASSERT_EQ(x11test::runWithDisplay({"setxkbmap", "de"}, server_->display()), 0);
    std::string error;
    auto sink = XTestKeySink::open(server_->display(), error);
    ASSERT_TRUE(sink) << error;
    const auto a = sink->keyScan(U'a');
    ASSERT_TRUE(a);
    EXPECT_EQ(a->vk, 'A');
    EXPECT_EQ(a->shiftState, 0);
    EXPECT_NE(a->scanCode, 0u);
    const auto capital = sink->keyScan(U'A');
    ASSERT_TRUE(capital);
    EXPECT_EQ(capital->shiftState, kShiftStateShift);
    EXPECT_EQ(capital->scanCode, a->scanCode);
    const auto at = sink->keyScan(U'@');
    ASSERT_TRUE(at);
    EXPECT_EQ(at->vk, 'Q');
    EXPECT_EQ(at->shiftState, kShiftStateAltGr);
    const auto umlaut = sink->keyScan(U'\u00E4');
    ASSERT_TRUE(umlaut);
    EXPECT_EQ(umlaut->vk, 0) << "no virtual key names the umlaut key";
    EXPECT_FALSE(sink->keyScan(U'\u0416')) << "Cyrillic is not on a German layout";
    EXPECT_FALSE(sink->keyScan(0x01));
}

TEST(XTestKeySinkOpen, FailsWithoutDisplay) {
    std::string error;
    EXPECT_FALSE(XTestKeySink::open(":4321", error));
    EXPECT_NE(error.find(":4321"), std::string::npos) << error;
}

// The display goes away under the sink (a shutdown ending the X server, a
// crash): nothing more is typed, which the caller is told, and the process
// goes on instead of being ended by Xlib from inside the typing thread.
TEST(XTestKeySinkDisplayLoss, ADisplayGoneTypesNothingAndEndsNoProcess) {
    x11test::XvfbServer server;
    if (!server.ok()) GTEST_SKIP() << "no Xvfb";
    InstallDisplayLossHandler();
    std::string error;
    auto sink = XTestKeySink::open(server.display(), error);
    ASSERT_TRUE(sink) << error;
    const KeyInput stroke[] = {{VK_RETURN, 0, false}, {VK_RETURN, 0, true}};
    ASSERT_EQ(sink->send(stroke), 2u);
    server.stop();
    EXPECT_EQ(sink->send(stroke), 0u);
    EXPECT_EQ(sink->send(stroke), 0u);
    EXPECT_FALSE(sink->keyScan(U'1'));
}

}  // namespace
}  // namespace quorix
