/*
 * Sends the window whose decimal id is given a WM_PROTOCOLS client message carrying
 * WM_DELETE_WINDOW, as a window manager would. Returns whether XSendEvent accepted the event.
 */
#include "tests/ui/installed/WindowCloseRequest.h"

#include <X11/Xlib.h>

#include <exception>

namespace quorix::test {

bool RequestWindowClose(const std::string& display, const std::string& window) {
    Window id = 0;
    try {
        // Input that is not numeric, such as "abc", throws here and yields false. "12ab" parses as
        // 12.
        id = static_cast<Window>(std::stoul(window));
    } catch (const std::exception&) {
        return false;
    }
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(dpy, id, False, NoEventMask, &e) != 0;
    XFlush(dpy);
    XCloseDisplay(dpy);
    return sent;
}

}  // namespace quorix::test
