#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/dispatch/HookBinding.h"
#include "engine/outputs/KeyboardOutput.h"
#include "engine/settings/ProgramSettings.h"
#include "foundation/FormatSettings.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "platform/keyboard/XTestKeySink.h"
#include "tests/engine/outputs/OutputTestSupport.h"
#include "tests/platform/x11support/XvfbTest.h"

// Last: Xlib's macros (None, Bool, Success) clash with names of gtest and
// of the program.
#include <X11/extensions/XTest.h>
#include "tests/platform/x11support/TypingTarget.h"

namespace quorix::test {
namespace {

// What the window read: characters as themselves, Tab, Enter and F5 by
// name.
std::string Typed(x11test::TypingTarget& target, std::size_t keys, int boundMs = 5000) {
    std::string text;
    for (const KeySym keysym : target.readKeys(keys, boundMs)) {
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

// Presses and releases a key through XTest on a connection of its own, as
// a tool like xdotool does: injected, but not announced by the program.
bool pressAsAnotherProgram(const std::string& displayName, KeySym keysym) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return false;
    const KeyCode code = XKeysymToKeycode(display, keysym);
    const bool sent = code != 0 && XTestFakeKeyEvent(display, code, True, CurrentTime) != 0 &&
                      XTestFakeKeyEvent(display, code, False, CurrentTime) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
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

// One gauge whose request key is F5, the hook watching it and the keyboard
// output wired to the hook as the program wires it. Lives in the test's body,
// so every connection is closed before the suite's server stops.
struct HookWiredOutput {
    explicit HookWiredOutput(std::string displayName) : displayName(std::move(displayName)) {
        g.Binding(dfAnforder) = tFunctionBinding{affKeyb, 5, ""};
    }
    ~HookWiredOutput() {
        if (person != nullptr) XCloseDisplay(person);
        hook.UnInstallZorvHook();
    }
    HookWiredOutput(const HookWiredOutput&) = delete;
    HookWiredOutput& operator=(const HookWiredOutput&) = delete;

    // The value in digits with a dot, then Enter.
    void typeValueThenEnter() {
        g.MwZielAppl = zaKeybd;
        g.MwKeybdDecSep = '.';
        g.MwKeybdEndCnt = {0, 1, 0};
        g.MwKeybdEnd = {tEndKeyGroup{0, 0, 0}, tEndKeyGroup{kEndKeyEnter, 0, 0}, tEndKeyGroup{0, 0, 0}};
    }

    // Call with the gauge as the test wants it: the hook activates the keys
    // the gauges ask for when it is installed.
    void installHook() {
        hook.InstallZorvHook();
        ASSERT_TRUE(hook.ZorvFxHookOk());
        hook.ActivateZorvHookTasten(set);
    }

    // The hook, a window that takes the typed keys, and the output typing
    // through XTest. With waitForHeldKeys the output asks the hook, before
    // a value, for the request keys to be let go.
    void wire(bool waitForHeldKeys) {
        ASSERT_NO_FATAL_FAILURE(installHook());
        target = std::make_unique<x11test::TypingTarget>(displayName);
        ASSERT_TRUE(target->ok());
        std::string error;
        sink = XTestKeySink::open(displayName, error);
        ASSERT_TRUE(sink) << error;
        // As the program wires it: the sink announces its presses to the
        // hook; here they are counted too.
        sink->setPressObserver([this](std::uint32_t code) {
            ++injected;
            ExpectOwnKeyPress(code);
        });
        keyboard.setSink(sink.get());
        std::function<bool()> keysReleased;
        if (waitForHeldKeys) keysReleased = [this] { return hook.WaitKeysReleased(kHeldRequestKeyWait); };
        out = std::make_unique<tKeyboardOutput>(set, tKeyboardOutputEnv{keyboard,
                                                                        settings,
                                                                        set.context,
                                                                        set.context.clock,
                                                                        &format,
                                                                        {},
                                                                        nullptr,
                                                                        std::move(keysReleased)});
    }

    // The person's keyboard: a connection of its own that can hold F5 down.
    void openPersonsKeyboard() {
        person = XOpenDisplay(displayName.c_str());
        ASSERT_NE(person, nullptr);
        f5 = XKeysymToKeycode(person, XK_F5);
        // Announcing a press waits for a take asked for and not yet made: F5
        // is taken when this returns.
        hook.ExpectOwnKey(XKeysymToKeycode(person, XK_a));
    }
    // Presses F5; true once the hook has reported it.
    bool holdF5() {
        poster.clear();
        XTestFakeKeyEvent(person, f5, True, CurrentTime);
        XSync(person, False);
        return poster.waitFor([](const WindowMessage& m) { return m.msg == WM_WINKEY && m.wParam == 116; },
                              std::chrono::milliseconds(10000));
    }
    void releaseF5() {
        XTestFakeKeyEvent(person, f5, False, CurrentTime);
        XSync(person, False);
    }

    const std::string displayName;
    TestDeviceSet set;
    tDevice& g = set.AddGauge();
    tProgramSettings settings;
    FormatSettings format;
    RecordingPoster poster;
    tHookBinding hook{QUORIX_HOOK_FOLDER, poster, false};
    std::unique_ptr<x11test::TypingTarget> target;
    std::unique_ptr<XTestKeySink> sink;
    int injected = 0;  // presses the sink made
    KeyboardEmulation keyboard;
    std::unique_ptr<tKeyboardOutput> out;
    Display* person = nullptr;
    KeyCode f5 = 0;
};

// A value with its date item and end keys is typed into the focused window;
// an end key that is also a request key the hook watches does not come back
// as a request.
TEST_F(KeyboardOutputX11, ValueItemsAndEndKeysReachTheWindowButNotTheHook) {
    HookWiredOutput w(display());
    tDevice& g = w.g;
    g.MwZielAppl = zaKeybd;
    g.MwKeybdDecSep = ',';
    g.MwKeybdEndCnt = {1, 1, 1};
    g.MwKeybdEnd = {tEndKeyGroup{kEndKeyTab, 0, 0}, tEndKeyGroup{kEndKeyEnter, 0, 0},
                    tEndKeyGroup{500 + 116, 0, 0}};  // F5
    g.ActMesswertStr = "12.5";
    w.settings.ZusatzDatum = true;
    w.settings.ZusatzSortIdx = {0, 2, 3, 4, 1, 5};
    w.format.dateSeparator = '.';
    w.set.context.clock.setLocal({2026, 12, 14, 9, 5, 7, 0});
    ASSERT_NO_FATAL_FAILURE(w.wire(false));

    ASSERT_TRUE(w.hook.TellsOwnKeys());
    EXPECT_TRUE(w.out->SendMwToKeybd(0));
    EXPECT_EQ(Typed(*w.target, 17), "12,5<Tab>14.12.2026<Enter><F5>");
    // Another program's F5 (injected through XTest as a test tool or an
    // on-screen keyboard does) is a request; the server delivers it after
    // the program's own F5, so once it is reported the own one would have been.
    ASSERT_TRUE(pressAsAnotherProgram(display(), XK_F5));
    EXPECT_TRUE(w.poster.waitFor([](const WindowMessage& m) { return m.msg == WM_WINKEY; },
                                 std::chrono::milliseconds(10000)));
    const auto reports = w.poster.messagesOf(WM_WINKEY);
    ASSERT_EQ(reports.size(), 1u) << "the program's own F5 counted as a request";
    EXPECT_EQ(reports.front().wParam, 116);
}

// The operator (or a foot pedal sending F5) still holds the request key
// when the value is to be typed: the hook took F5, so while it is down its
// grab takes every key. The output waits for the release once for the whole
// value: with the key still down after the bound nothing is typed, not one
// key is injected into the grab, and the gauge says "Nicht getippt"; let go
// within the bound, the value arrives whole.
TEST_F(KeyboardOutputX11, AValueWaitsOnceForAHeldRequestKeyAndIsNotTypedWhileItStaysDown) {
    HookWiredOutput w(display());
    w.typeValueThenEnter();
    w.g.ActMesswertStr = "12.345";
    ASSERT_NO_FATAL_FAILURE(w.wire(true));
    ASSERT_NO_FATAL_FAILURE(w.openPersonsKeyboard());

    ASSERT_TRUE(w.holdF5());
    EXPECT_FALSE(w.out->SendMwToKeybd(0));
    EXPECT_EQ(w.g.GetErrorTxt(), "Nicht getippt: eine Anforderungstaste wird noch gehalten");
    EXPECT_EQ(w.injected, 0) << "keys were typed into the held key's grab";
    w.releaseF5();
    EXPECT_EQ(Typed(*w.target, 1, 1000), "") << "F5 or a key of the value reached the window";

    // Let go while the value waits: typed whole, once the key is up.
    ASSERT_TRUE(w.holdF5());
    std::thread letGo([&] {
        // The operator's hand, a moment after the value is ready.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        w.releaseF5();
    });
    EXPECT_TRUE(w.out->SendMwToKeybd(0));
    letGo.join();
    EXPECT_EQ(Typed(*w.target, 7), "12.345<Enter>");
    EXPECT_EQ(w.injected, 7);
}

// One press of the request key held past the wait brings a multi-part
// answer: the wait runs out on its first part, the next part of the same
// press is refused too, and once the key is let go the answer's last part is
// still not typed (it would land in the field meant for the first); the row
// says why. The next answer is typed whole.
TEST_F(KeyboardOutputX11, AHeldRequestKeyRefusesTheRestOfItsPressAndOfTheAnswerItMet) {
    HookWiredOutput w(display());
    tDevice& g = w.g;
    w.typeValueThenEnter();
    ASSERT_NO_FATAL_FAILURE(w.wire(true));
    // One part as the value dispatch hands it on.
    const auto deliver = [&](const char* text, int param) {
        g.ActMesswertStr = text;
        g.ActMesswertParam = param;
        const bool typed = w.out->SendMwToKeybd(0);
        g.ActMesswertParamOld = g.ActMesswertParam;
        return typed;
    };
    ASSERT_NO_FATAL_FAILURE(w.openPersonsKeyboard());
    ASSERT_TRUE(w.holdF5());

    const std::string held = "Nicht getippt: eine Anforderungstaste wird noch gehalten";
    EXPECT_FALSE(deliver("1.5", kAntwortMoreParts));
    EXPECT_EQ(g.GetErrorTxt(), held);
    EXPECT_FALSE(deliver("2.5", kAntwortMoreParts));
    EXPECT_EQ(g.GetErrorTxt(), held);
    w.releaseF5();
    EXPECT_FALSE(deliver("3.5", kAntwortLastPart)) << "a later part of the answer was typed";
    EXPECT_EQ(g.GetErrorTxt(), held);
    EXPECT_EQ(w.injected, 0) << "keys of the answer were typed";
    EXPECT_EQ(Typed(*w.target, 1, 1000), "") << "F5 or a part of the answer reached the window";

    // The hook has seen the key go up (a new press's value comes after its
    // report, which comes after this release).
    bool up = false;
    for (int i = 0; i < 200 && !(up = w.hook.WaitKeysReleased(std::chrono::milliseconds(0))); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(up);
    EXPECT_TRUE(deliver("12.345", kAntwortLastPart));
    EXPECT_EQ(Typed(*w.target, 7), "12.345<Enter>");
}

// The hook bound with its defaults: a request key another program injects
// (xdotool, a remote session) reaches the program.
TEST_F(KeyboardOutputX11, RequestKeyInjectedByAnotherProgramIsReported) {
    HookWiredOutput w(display());
    ASSERT_NO_FATAL_FAILURE(w.installHook());
    ASSERT_TRUE(pressAsAnotherProgram(display(), XK_F5));
    EXPECT_TRUE(w.poster.waitFor([](const WindowMessage& m) { return m.msg == WM_WINKEY && m.wParam == 116; },
                                 std::chrono::milliseconds(10000)));
}

}  // namespace
}  // namespace quorix::test
