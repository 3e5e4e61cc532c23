#include "platform/display/DisplayWait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/platform/x11support/XvfbServer.h"
#include "tests/support/ReservedDisplay.h"

// Last: Xlib's macros (None, Bool, Status) clash with names of the program.
#include <X11/Xlib.h>

namespace quorix {
namespace {

using namespace std::chrono_literals;

using test::ReservedDisplay;

// Tests of every program draw display numbers side by side: a number one
// holds is not handed to another until it is given back.
TEST(ReservedDisplay, ANumberHeldIsNotDrawnAgainUntilGivenBack) {
    int free = -1;
    for (int n = 980; n < 1000 && free < 0; ++n) {
        const ReservedDisplay probe(n, 1);
        if (!probe.display().empty()) free = n;
    }
    if (free < 0) GTEST_SKIP() << "no display number of 980 to 999 is free on this machine";
    const std::string expected = ":" + std::to_string(free);
    {
        const ReservedDisplay held(free, 1);
        ASSERT_EQ(held.display(), expected);
        EXPECT_EQ(ReservedDisplay(free, 1).display(), "") << "drawn while held";
    }
    EXPECT_EQ(ReservedDisplay(free, 1).display(), expected) << "not given back";
}

TEST(XDisplayQtWillOpen, FollowsTheQtPlatformChoice) {
    struct Case {
        const char* qpa;
        const char* wayland;
        const char* display;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, ":0", ":0"},
        {"", "", ":1", ":1"},
        {nullptr, "wayland-0", ":0", std::nullopt},
        {"xcb", "wayland-0", ":2", ":2"},
        {"xcb;offscreen", nullptr, ":3", ":3"},
        {"xcb:nograb", nullptr, ":4", ":4"},
        {"offscreen", nullptr, ":0", std::nullopt},
        {"wayland;xcb", nullptr, ":0", std::nullopt},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XDisplayQtWillOpen(c.qpa, c.wayland, c.display), c.expected)
            << (c.qpa ? c.qpa : "(unset)") << " / " << (c.wayland ? c.wayland : "(unset)");
}

TEST(WaitForXDisplay, GivesUpWithinItsBoundWhenNoDisplayAnswers) {
    int misses = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const ReservedDisplay unused;
    ASSERT_FALSE(unused.display().empty());
    EXPECT_FALSE(WaitForXDisplay(unused.display(), 600ms, 100ms, [&] { ++misses; }));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    EXPECT_EQ(misses, 1);
    EXPECT_FALSE(WaitForXDisplay("", 600ms));
}

// Whether the atom `name` exists on the display; nothing while the display
// refuses the connection (it drops those that arrive during a reset).
std::optional<bool> AtomExists(const std::string& display, const char* name) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return std::nullopt;
    const bool exists = XInternAtom(d, name, True) != 0;
    XCloseDisplay(d);
    return exists;
}

// An X server that resets when its last client leaves forgets the atoms its
// clients made. The connection that answered the wait stays until it is
// released, so a client that comes and goes meanwhile (Qt's, the program's
// own) never leaves the server without one: no reset, the atom stays.
TEST(WaitForXDisplay, KeepsTheAnsweringConnectionUntilReleased) {
    x11test::XvfbServer xvfb("640x480x24", x11test::XvfbServer::Reset::WhenLastClientLeaves);
    if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(WaitForXDisplay(xvfb.display(), 20s));
    Display* client = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(client, nullptr);
    XInternAtom(client, "QUORIX_WAIT_TEST", False);
    XCloseDisplay(client);
    EXPECT_EQ(AtomExists(xvfb.display(), "QUORIX_WAIT_TEST"), std::optional<bool>(true));

    // Released, the last client's leaving resets the server: the atom goes
    // (which shows the check above can see a reset).
    ReleaseXDisplayWait();
    std::optional<bool> exists;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (exists != std::optional<bool>(false) && std::chrono::steady_clock::now() < end) {
        exists = AtomExists(xvfb.display(), "QUORIX_WAIT_TEST");
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(exists, std::optional<bool>(false));
}

}  // namespace
}  // namespace quorix
