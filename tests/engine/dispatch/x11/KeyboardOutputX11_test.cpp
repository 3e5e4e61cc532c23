#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/HookBinding.h"
#include "engine/KeyboardOutput.h"
#include "engine/ProgramSettings.h"
#include "foundation/FormatSettings.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "platform/keyboard/XTestKeySink.h"
#include "tests/engine/dispatch/DispatchTestSupport.h"
#include "tests/platform/x11support/XvfbServer.h"

// Last: Xlib's macros (None, Bool, Success) clash with names of gtest and
// of the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

namespace quorix::test {
namespace {

// A focused window that reads back the keys typed into it: characters as
// themselves, Tab, Enter and F5 by name.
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

    std::string read(std::size_t keys, int boundMs = 5000) {
        std::string text;
        std::size_t count = 0;
        XEvent event;
        for (int waited = 0; count < keys && waited < boundMs;) {
            if (!next(event, waited)) continue;
            if (event.type != KeyPress) continue;
            char buffer[16];
            KeySym keysym = NoSymbol;
            XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
            if (IsModifierKey(keysym)) continue;
            ++count;
            if (keysym == XK_Return)
                text += "<Enter>";
            else if (keysym == XK_Tab)
                text += "<Tab>";
            else if (keysym == XK_F5)
                text += "<F5>";
            else if (keysym < 0x80)
                text += static_cast<char>(keysym);
            else
                text += '?';
        }
        return text;
    }

  private:
    bool next(XEvent& event, int& waited) {
        if (XPending(display_) == 0) {
            struct pollfd p {
                ConnectionNumber(display_), POLLIN, 0
            };
            ::poll(&p, 1, 20);
            waited += 20;
            return false;
        }
        XNextEvent(display_, &event);
        return true;
    }
    bool waitFor(int type, XEvent& event) {
        for (int waited = 0; waited < 10000;)
            if (next(event, waited) && event.type == type) return true;
        return false;
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    bool focused_ = false;
};

class KeyboardOutputX11 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<x11test::XvfbServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << "no Xvfb to run X tests on";
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        ASSERT_EQ(x11test::runWithDisplay({"setxkbmap", "us"}, server_->display()), 0);
    }
    static std::unique_ptr<x11test::XvfbServer> server_;
};
std::unique_ptr<x11test::XvfbServer> KeyboardOutputX11::server_;

// A value with its date item and end keys is typed into the focused window;
// an end key that is also a request key the hook watches does not come back
// as a request.
TEST_F(KeyboardOutputX11, ValueItemsAndEndKeysReachTheWindowButNotTheHook) {
    TestDeviceSet set;
    tDevice& g = set.AddGauge();
    g.MwZielAppl = zaKeybd;
    g.MwKeybdDecSep = ',';
    g.MwKeybdEndCnt = {1, 1, 1};
    g.MwKeybdEnd = {tEndKeyGroup{kEndKeyTab, 0, 0}, tEndKeyGroup{kEndKeyEnter, 0, 0},
                    tEndKeyGroup{500 + 116, 0, 0}};  // F5
    g.ActMesswertStr = "12.5";
    g.Binding(dfAnforder) = tFunctionBinding{affKeyb, 5, ""};
    tProgramSettings settings;
    settings.ZusatzDatum = true;
    settings.ZusatzSortIdx = {0, 2, 3, 4, 1, 5};
    FormatSettings format;
    format.dateSeparator = '.';
    set.context.clock.setLocal({2026, 12, 14, 9, 5, 7, 0});

    RecordingPoster poster;
    tHookBinding hook(QUORIX_HOOK_FOLDER, poster, false);
    hook.InstallZorvHook();
    ASSERT_TRUE(hook.ZorvFxHookOk());
    hook.ActivateZorvHookTasten(set);

    TypingTarget target(server_->display());
    ASSERT_TRUE(target.ok());
    std::string error;
    auto sink = XTestKeySink::open(server_->display(), error);
    ASSERT_TRUE(sink) << error;
    KeyboardEmulation keyboard;
    keyboard.setSink(sink.get());
    tKeyboardOutput out(set, tKeyboardOutputEnv{keyboard, settings, set.context, set.context.clock, &format});

    EXPECT_TRUE(out.SendMwToKeybd(0));
    EXPECT_EQ(target.read(17), "12,5<Tab>14.12.2026<Enter><F5>");
    EXPECT_FALSE(poster.waitFor([](const WindowMessage& m) { return m.msg == WM_WINKEY; },
                                std::chrono::milliseconds(500)));
    hook.UnInstallZorvHook();
}

}  // namespace
}  // namespace quorix::test
