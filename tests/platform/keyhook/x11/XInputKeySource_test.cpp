#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/keyhook/XInputKeySource.h"
#include "tests/platform/x11support/XvfbTest.h"

// Last: Xlib's macros (None, Bool, Success) clash with names of gtest.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/platform/x11support/TypingTarget.h"

namespace quorix {
namespace {

constexpr std::uint16_t kVkF5 = 0x74;
constexpr std::uint16_t kVkF6 = 0x75;

struct SeenKey {
    std::uint16_t vk;
    bool pressed;
    bool injected;
};

// The key source alone on a private X server, with what its handler saw.
class XInputKeySourceTest : public x11test::XvfbTest {
  protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped()) return;
        typist_ = XOpenDisplay(display().c_str());
        ASSERT_NE(typist_, nullptr);
    }
    void TearDown() override {
        source_.stop();
        if (typist_ != nullptr) XCloseDisplay(typist_);
    }

    bool start() {
        return source_.start([this](std::uint16_t vk, bool pressed, bool injected, std::uint32_t) {
            std::lock_guard lock(mutex_);
            seen_.push_back({vk, pressed, injected});
            changed_.notify_all();
        });
    }
    // Waits (bounded) until the handler has seen the press and the release
    // of `vk`.
    bool sawPressAndRelease(std::uint16_t vk) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            bool press = false;
            bool release = false;
            for (const SeenKey& k : seen_) {
                if (k.vk != vk) continue;
                (k.pressed ? press : release) = true;
            }
            return press && release;
        });
    }
    // A keystroke through XTest, processed by the server when this returns.
    void type(KeyCode code) {
        XTestFakeKeyEvent(typist_, code, True, CurrentTime);
        XTestFakeKeyEvent(typist_, code, False, CurrentTime);
        XSync(typist_, False);
    }

    XInputKeySource source_{display()};
    Display* typist_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SeenKey> seen_;
};

// While the source takes a key it grabs it for an instant to learn whether
// another program holds it; a keystroke in that instant is still reported
// (the reader gets it as a core event then, not as a raw one).
TEST_F(XInputKeySourceTest, AKeystrokeWhileTheKeyIsBeingTakenIsStillSeen) {
    const KeyCode f5 = XKeysymToKeycode(typist_, XK_F5);
    ASSERT_NE(f5, 0);
    bool typed = false;
    source_.onHoldCheck([&](std::uint32_t code) {
        if (code != f5 || typed) return;
        typed = true;
        type(f5);
    });
    ASSERT_TRUE(start());
    source_.takeKeys({kVkF5}, {});
    EXPECT_TRUE(sawPressAndRelease(kVkF5)) << "the keystroke in the check of the take was lost";
    EXPECT_TRUE(typed);
    std::lock_guard lock(mutex_);
    for (const SeenKey& k : seen_) {
        if (k.vk == kVkF5) {
            EXPECT_TRUE(k.injected) << "counted as a person's key: an own key would be reported";
        }
    }
}

// The program types a request key itself while the keys are still being
// taken (a take asked for and not yet made): the key is lent all the same,
// so the keystroke reaches the focused application instead of the take.
TEST_F(XInputKeySourceTest, AKeyTypedByTheProgramWhileTheTakeIsPendingReachesTheFocusedWindow) {
    x11test::TypingTarget target(display());
    ASSERT_TRUE(target.ok());
    const KeyCode f5 = XKeysymToKeycode(typist_, XK_F5);
    const KeyCode f6 = XKeysymToKeycode(typist_, XK_F6);
    bool lent = false;
    bool typed = false;
    // F5 is lent while its take is being made (from another thread, as the
    // program's keyboard output does); F6 is taken after it, and the
    // keystroke of F5 comes then.
    source_.onHoldCheck([&](std::uint32_t code) {
        if (code == f5 && !lent) {
            lent = true;
            std::thread lender([&] { source_.lendKey(f5); });
            lender.join();
        }
        if (code == f6 && !typed) {
            typed = true;
            type(f5);
        }
    });
    ASSERT_TRUE(start());
    source_.takeKeys({kVkF5, kVkF6}, {});
    EXPECT_EQ(target.readKeys(1, 5000), (std::vector<KeySym>{XK_F5}))
        << "the program's own keystroke was taken";
    EXPECT_TRUE(lent);
    EXPECT_TRUE(typed);
}

// The operator still holds the request key when its value is typed (the
// gauge answers faster than a key is let go): the taken key's grab is active
// then, and a keystroke would go to it. The program waits once for the
// release before its keystrokes: let go within the bound, they reach the
// focused window whole; still held after it, the wait says so, and a
// keystroke typed anyway would be lost to the grab.
TEST_F(XInputKeySourceTest, TheProgramWaitsForAHeldTakenKeyBeforeItTypes) {
    x11test::TypingTarget target(display());
    ASSERT_TRUE(target.ok());
    const KeyCode f5 = XKeysymToKeycode(typist_, XK_F5);
    const KeyCode one = XKeysymToKeycode(typist_, XK_1);
    ASSERT_TRUE(start());
    source_.takeKeys({kVkF5}, {});
    // Lending a key waits for a take asked for and not yet made: F5 is
    // taken when this returns.
    source_.lendKey(XKeysymToKeycode(typist_, XK_a));
    EXPECT_TRUE(source_.waitKeysReleased(std::chrono::milliseconds(0))) << "no key is down yet";

    const auto holdF5 = [&] {
        XTestFakeKeyEvent(typist_, f5, True, CurrentTime);
        XSync(typist_, False);
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const SeenKey& k : seen_)
                if (k.vk == kVkF5 && k.pressed) return true;
            return false;
        });
    };
    const auto releaseF5 = [&] {
        XTestFakeKeyEvent(typist_, f5, False, CurrentTime);
        XSync(typist_, False);
    };

    // Held past the bound.
    ASSERT_TRUE(holdF5());
    EXPECT_FALSE(source_.waitKeysReleased(std::chrono::milliseconds(200)));
    releaseF5();
    {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

    // Let go while the program waits. The program's keyboard output, on a
    // connection of its own and its own thread: the wait, the press
    // announced, then injected.
    ASSERT_TRUE(holdF5());
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    bool released = false;
    std::thread program([&] {
        Display* own = XOpenDisplay(display().c_str());
        if (own != nullptr) {
            released = source_.waitKeysReleased(std::chrono::seconds(10));
            source_.lendKey(one);
            XTestFakeKeyEvent(own, one, True, CurrentTime);
            XTestFakeKeyEvent(own, one, False, CurrentTime);
            XSync(own, False);
            XCloseDisplay(own);
        }
        std::lock_guard lock(doneMutex);
        done = true;
        doneChanged.notify_all();
    });
    {
        // F5 is let go once the keystroke is out, or after a moment while
        // the program waits for the release.
        std::unique_lock lock(doneMutex);
        doneChanged.wait_for(lock, std::chrono::milliseconds(300), [&] { return done; });
    }
    releaseF5();
    program.join();
    EXPECT_TRUE(released);
    EXPECT_EQ(target.readKeys(1, 5000), (std::vector<KeySym>{XK_1}))
        << "the keystroke went to the held key's grab";
}

}  // namespace
}  // namespace quorix
