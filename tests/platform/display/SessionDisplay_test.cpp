#include "platform/display/SessionDisplay.h"

#include <gtest/gtest.h>

#include <string>

namespace quorix {
namespace {

// The session's display as Qt would take it: X when Qt opens X, Wayland when
// it takes Wayland, none for the platforms without a display.
TEST(SessionDisplay, IsTheDisplayQtTakes) {
    struct Case {
        const char* qpa;
        const char* wayland;
        const char* display;
        const char* name;
    };
    for (const Case& c :
         {Case{nullptr, nullptr, ":1", ":1"}, Case{"xcb", "wayland-0", ":1.0", ":1"},
          Case{nullptr, "wayland-1", ":1", "wayland-1"}, Case{"wayland", "wayland-1", ":1", "wayland-1"},
          Case{"offscreen", nullptr, ":1", ""}, Case{nullptr, nullptr, nullptr, ""}}) {
        SCOPED_TRACE(std::string(c.qpa ? c.qpa : "-") + " " + (c.wayland ? c.wayland : "-") + " " +
                     (c.display ? c.display : "-"));
        EXPECT_EQ(SessionDisplayName(c.qpa, c.wayland, c.display), c.name);
    }
}

// One display written in different ways is one session; the key of a name
// from the environment never holds a path separator or a dot.
TEST(SessionDisplay, KeyIsOneForOneDisplayAndSafeInAFileName) {
    struct Case {
        const char* display;
        const char* key;
    };
    for (const Case& c : {Case{":0", "_0"}, Case{":0.0", "_0"}, Case{"unix:0.1", "_0"}, Case{":12", "_12"},
                          Case{"localhost:10.0", "localhost_10"}, Case{"host.example:3", "host_example_3"},
                          Case{"wayland-0", "wayland-0"}, Case{"../../etc/x", "______etc_x"},
                          Case{"/run/user/1000/wayland-0", "_run_user_1000_wayland-0"}, Case{"", ""}}) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(SessionDisplayKey(NormalXDisplay(c.display)), c.key);
    }
    const std::string longA = std::string(60, 'a') + ":1";
    const std::string longB = std::string(60, 'a') + ":2";
    EXPECT_LE(SessionDisplayKey(longA).size(), 40u);
    EXPECT_NE(SessionDisplayKey(longA), SessionDisplayKey(longB));
    EXPECT_EQ(SessionDisplayKey(longA), SessionDisplayKey(longA));
    EXPECT_EQ(SessionDisplayKey(longA).find_first_of("/.:"), std::string::npos);
}

}  // namespace
}  // namespace quorix
