#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "platform/keyhook/KeyHookApi.h"
#include "platform/keyhook/KeyHookLibrary.h"
#include "tests/platform/x11support/XvfbTest.h"

// Last: Xlib's macros (None, Bool, Success) clash with names of gtest.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/platform/x11support/TypingTarget.h"

namespace quorix {
namespace {

using std::chrono::milliseconds;

// The hook library as the program binds it, watching a private X server
// while xdotool presses keys there (through XTest, as a person's keys would
// arrive from another program's point of view).
class KeyHookX11Test : public x11test::XvfbTest {
  protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped()) return;
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        std::string error;
        library_ = KeyHookLibrary::load(QUORIX_HOOK_LIBRARY, error);
        ASSERT_TRUE(library_) << error;
        library_->GetHookRecPointer();
        ASSERT_TRUE(library_->InstallHook(
            [this](std::uint32_t m, std::int32_t w, std::int32_t l) { poster_.post(m, w, l); }));
    }
    void TearDown() override { library_.reset(); }

    void press(const char* key) {
        ASSERT_EQ(x11test::runWithDisplay({"xdotool", "key", key}, server_->display()), 0);
    }
    // Reports that arrive for `key`, after a marker key shows the hook has
    // seen everything pressed before it.
    std::size_t reportsAfter(const char* key, bool clear = true) {
        if (clear) poster_.clear();
        press(key);
        library_->HookTasteActivate(16);
        press("Right");
        EXPECT_TRUE(
            poster_.waitFor([](const WindowMessage& m) { return m.wParam == 39; }, milliseconds(10000)));
        std::size_t count = 0;
        for (const auto& m : poster_.messagesOf(WM_WINKEY))
            if (m.wParam != 39) ++count;
        return count;
    }

    // Takes every key the focused window got so far: a marker key typed now
    // arrives after all of them (a key of the last steps may still be on its
    // way on a loaded machine).
    void drain(x11test::TypingTarget& target) {
        press("b");
        for (int i = 0; i < 20; ++i) {
            const std::vector<KeySym> keys = target.readKeys(1, 5000);
            if (keys.empty() || keys.front() == XK_b) return;
        }
    }

    RecordingPoster poster_;
    std::unique_ptr<KeyHookLibrary> library_;
};

TEST_F(KeyHookX11Test, ActivatedKeyPostsOneWinKey) {
    library_->HookTastenDeactivate();
    library_->HookTasteActivate(5);
    ASSERT_EQ(reportsAfter("F5"), 1u);
    const auto messages = poster_.messagesOf(WM_WINKEY);
    EXPECT_EQ(messages.front().wParam, 116);
    EXPECT_EQ(messages.front().lParam, 0);
}

TEST_F(KeyHookX11Test, KeysThatAreNotActivatedAreNotReported) {
    library_->HookTastenDeactivate();
    library_->HookTasteActivate(5);
    EXPECT_EQ(reportsAfter("F6"), 0u);
    EXPECT_EQ(reportsAfter("a"), 0u);
    library_->HookTastenDeactivate();
    EXPECT_EQ(reportsAfter("F5"), 0u);
    library_->HookTasteActivate(14);
    EXPECT_EQ(reportsAfter("Next"), 1u);
}

TEST_F(KeyHookX11Test, ProgramsOwnTypingCanBeIgnored) {
    library_->HookTastenDeactivate();
    library_->HookTasteActivate(5);
    ASSERT_TRUE(library_->HookIgnoreInjectedKeys(true));
    poster_.clear();
    press("F5");
    press("Right");
    EXPECT_FALSE(poster_.waitForMsg(WM_WINKEY, milliseconds(500)));
    library_->HookIgnoreInjectedKeys(false);
    EXPECT_EQ(reportsAfter("F5"), 1u);
}

// The press the program announced before injecting it is its own and not
// reported; the same key injected by another program (xdotool) is.
TEST_F(KeyHookX11Test, OnlyTheAnnouncedInjectedPressIsTheProgramsOwn) {
    library_->HookTastenDeactivate();
    library_->HookTasteActivate(5);
    ASSERT_TRUE(library_->CanExpectOwnKeys());
    poster_.clear();
    Display* display = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(display, nullptr);
    const KeyCode f5 = XKeysymToKeycode(display, XK_F5);
    ASSERT_TRUE(library_->HookExpectOwnKey(f5));
    XTestFakeKeyEvent(display, f5, True, CurrentTime);
    XTestFakeKeyEvent(display, f5, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_EQ(reportsAfter("F5", false), 1u) << "the own press was reported, or xdotool's was not";
}

// An activated request key is taken from the focused application: F5 is
// reported and never reaches the focused window, while other keys do. Given
// back when the keys are deactivated (the hook suspended) and when the hook
// is uninstalled.
TEST_F(KeyHookX11Test, ActivatedKeysAreTakenFromTheFocusedApplication) {
    x11test::TypingTarget target(server_->display());
    ASSERT_TRUE(target.ok());
    library_->HookTastenDeactivate();
    library_->HookTasteActivate(5);
    // The grab is made by the hook's thread: the first F5 after activation
    // may still pass; from then on it is taken.
    ASSERT_EQ(reportsAfter("F5"), 1u);
    drain(target);
    poster_.clear();
    press("F5");
    press("a");
    EXPECT_EQ(target.readKeys(2, 3000), (std::vector<KeySym>{XK_a})) << "F5 reached the focused window";
    EXPECT_TRUE(poster_.waitFor([](const WindowMessage& m) { return m.wParam == 116; }, milliseconds(5000)));

    // Suspended: the key is given back.
    library_->HookTastenDeactivate();
    bool given = false;
    for (int i = 0; i < 20 && !given; ++i) {
        press("F5");
        given = !target.readKeys(1, 500).empty();
    }
    EXPECT_TRUE(given) << "F5 still taken after deactivation";
    // The hook's thread has seen every F5 of the loop before F5 is taken
    // again: on a loaded machine it may still be behind, and would report
    // a press of the loop as one made after the activation.
    reportsAfter("Right");

    // Taken again, then given back by the uninstall.
    library_->HookTasteActivate(5);
    EXPECT_EQ(reportsAfter("F5"), 1u) << [&] {
        std::string all;
        for (const auto& m : poster_.messages())
            all += std::to_string(m.msg) + ":" + std::to_string(m.wParam) + " ";
        return all;
    }();
    drain(target);
    library_->UninstallHook();
    press("F5");
    EXPECT_EQ(target.readKeys(1, 3000), (std::vector<KeySym>{XK_F5}));
}

// A key another program holds cannot be taken: the hook says so once and
// still reports the key from its raw events.
TEST_F(KeyHookX11Test, AKeyAnotherProgramHoldsIsStillReportedAndToldOnce) {
    Display* other = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(other, nullptr);
    const KeyCode f5 = XKeysymToKeycode(other, XK_F5);
    XGrabKey(other, f5, AnyModifier, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    poster_.clear();
    library_->HookTastenDeactivate();
    library_->HookTasteActivate(5);
    EXPECT_TRUE(poster_.waitForMsg(kQuorixHookKeyRefusedMessage, milliseconds(5000)));
    EXPECT_EQ(reportsAfter("F5", false), 1u);
    library_->HookTastenDeactivate();
    library_->HookTasteActivate(5);
    EXPECT_EQ(reportsAfter("F5", false), 2u);
    const auto told = poster_.messagesOf(kQuorixHookKeyRefusedMessage);
    ASSERT_EQ(told.size(), 1u) << "told more than once";
    EXPECT_EQ(told.front().wParam, 116);
    XCloseDisplay(other);
}

TEST_F(KeyHookX11Test, UninstallStopsReporting) {
    library_->HookTastenDeactivate();
    library_->HookTasteActivate(5);
    EXPECT_TRUE(library_->UninstallHook());
    poster_.clear();
    press("F5");
    EXPECT_FALSE(poster_.waitForMsg(WM_WINKEY, milliseconds(500)));
}

}  // namespace
}  // namespace quorix
