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
#include "tests/platform/x11support/XvfbTest.h"

// Last: Xlib's macros (None, Bool, Success) clash with names of gtest and
// of the program.
#include "tests/platform/x11support/TypingTarget.h"

namespace quorix::test {
namespace {

// What the window read: characters as themselves, Tab, Enter and F5 by
// name.
std::string Typed(x11test::TypingTarget& target, std::size_t keys) {
    std::string text;
    for (const KeySym keysym : target.readKeys(keys)) {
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

class KeyboardOutputX11 : public x11test::XvfbTest {
  protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped()) return;
        ::setenv("DISPLAY", display().c_str(), 1);
        ASSERT_EQ(x11test::runWithDisplay({"setxkbmap", "us"}, display()), 0);
    }
};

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

    x11test::TypingTarget target(server_->display());
    ASSERT_TRUE(target.ok());
    std::string error;
    auto sink = XTestKeySink::open(server_->display(), error);
    ASSERT_TRUE(sink) << error;
    KeyboardEmulation keyboard;
    keyboard.setSink(sink.get());
    tKeyboardOutput out(set, tKeyboardOutputEnv{keyboard, settings, set.context, set.context.clock, &format});

    EXPECT_TRUE(out.SendMwToKeybd(0));
    EXPECT_EQ(Typed(target, 17), "12,5<Tab>14.12.2026<Enter><F5>");
    EXPECT_FALSE(poster.waitFor([](const WindowMessage& m) { return m.msg == WM_WINKEY; },
                                std::chrono::milliseconds(500)));
    hook.UnInstallZorvHook();
}

}  // namespace
}  // namespace quorix::test
