#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include "platform/keyboard/XTestKeySink.h"

#include <memory>
#include <string>

#include "foundation/KeyboardEmulation.h"
#include "platform/keyboard/VirtualKeys.h"
#include "tests/platform/x11support/XvfbServer.h"

namespace quorix {
namespace {

// A focused window of its own that reads back what was typed into it.
class TypingTarget {
  public:
    explicit TypingTarget(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | FocusChangeMask | StructureNotifyMask);
        XMapRaised(display_, window_);
        XEvent event;
        if (!waitFor(MapNotify, event)) return;
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        focused_ = waitFor(FocusIn, event);
    }
    ~TypingTarget() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    bool ok() const { return focused_; }

    // The text of the key presses that arrive within the bound (modifier
    // keys themselves type nothing; Enter reads as CR), UTF-8 encoded.
    std::string read(std::size_t characters, int boundMs = 5000) {
        std::u32string text;
        XEvent event;
        for (int waited = 0; text.size() < characters && waited < boundMs;) {
            if (XPending(display_) == 0) {
                struct pollfd p {
                    ConnectionNumber(display_), POLLIN, 0
                };
                ::poll(&p, 1, 20);
                waited += 20;
                continue;
            }
            XNextEvent(display_, &event);
            if (event.type != KeyPress) continue;
            char buffer[16];
            KeySym keysym = NoSymbol;
            XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
            if (IsModifierKey(keysym) || keysym == XK_ISO_Level3_Shift) continue;
            if (keysym == XK_Return)
                text += U'\r';
            else if (keysym == XK_Tab)
                text += U'\t';
            else if (keysym == XK_EuroSign)
                text += U'\u20AC';
            else if (keysym < 0x100)
                text += static_cast<char32_t>(keysym);
            else if ((keysym & 0xff000000) == 0x01000000)
                text += static_cast<char32_t>(keysym & 0xffffff);
            else
                text += U'?';
        }
        std::string utf8;
        for (const char32_t c : text) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else if (c < 0x800) {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return utf8;
    }

  private:
    bool waitFor(int type, XEvent& event) {
        for (int waited = 0; waited < 10000;) {
            if (XPending(display_) == 0) {
                struct pollfd p {
                    ConnectionNumber(display_), POLLIN, 0
                };
                ::poll(&p, 1, 20);
                waited += 20;
                continue;
            }
            XNextEvent(display_, &event);
            if (event.type == type) return true;
        }
        return false;
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    bool focused_ = false;
};

struct TypingCase {
    const char* layout;
    const char* text;
    bool typed;            // every character has a key on the layout
    std::uint16_t endKey;  // pressed after the text; 0 for none
    const char* expected;  // what the window reads
};

class XTestKeySinkTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<x11test::XvfbServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << "no Xvfb to run X tests on";
    }
    static std::unique_ptr<x11test::XvfbServer> server_;
};
std::unique_ptr<x11test::XvfbServer> XTestKeySinkTest::server_;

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
            TypingTarget target(server_->display());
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
            EXPECT_EQ(target.read(characters), expected);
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

}  // namespace
}  // namespace quorix
