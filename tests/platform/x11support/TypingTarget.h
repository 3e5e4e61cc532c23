#pragma once

// A focused window of its own on an X server that reads back the keys
// typed into it, for tests of what the program types.
//
// Include it after every other header: Xlib's macros (None, Bool, Success)
// clash with names of gtest and of the program.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quorix::x11test {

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
    TypingTarget(const TypingTarget&) = delete;
    TypingTarget& operator=(const TypingTarget&) = delete;

    bool ok() const { return focused_; }

    // The key symbols of up to `keys` key presses that arrive within the
    // bound; modifier keys (Shift, AltGr, ...) type nothing and are passed
    // over.
    std::vector<KeySym> readKeys(std::size_t keys, int boundMs = 5000) {
        std::vector<KeySym> read;
        XEvent event;
        for (int waited = 0; read.size() < keys && waited < boundMs;) {
            if (!next(event, waited) || event.type != KeyPress) continue;
            char buffer[16];
            KeySym keysym = NoSymbol;
            XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
            if (!IsModifierKey(keysym) && keysym != XK_ISO_Level3_Shift) read.push_back(keysym);
        }
        return read;
    }

  private:
    // The next event, or false after a short wait (counted in `waited`).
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

}  // namespace quorix::x11test
