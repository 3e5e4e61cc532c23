/*
 * Opens a connection to an X display, creates a small window that listens for key presses and
 * structure changes, and records what is typed into it as text. The constructor waits up to 20
 * seconds for the map event that readFor watches for, then takes the focus; ok() turns true only
 * after that map event has arrived. readFor waits on the connection's socket and then drains every
 * queued event, turning each key press into a character or a bracketed key name. The private X
 * struct keeps the Xlib types out of the header.
 */
#include "tests/ui/installed/TypingWindow.h"

// Last: Xlib's macros (None, Bool, Status) clash with names of the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace quorix::test {

// Holds the Xlib handles. mapped is set only by readFor, when the MapNotify event arrives.
struct TypingWindow::X {
    Display* display = nullptr;
    Window window = 0;
    bool mapped = false;
};

TypingWindow::TypingWindow(const std::string& display) : x_(std::make_unique<X>()) {
    x_->display = XOpenDisplay(display.c_str());
    // A failed open leaves display null. Every other method checks for that, so the object stays
    // inert and ok() stays false.
    if (x_->display == nullptr) return;
    Display* d = x_->display;
    x_->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 300, 200, 80, 0, 0, 0xFFFFFF);
    XStoreName(d, x_->window, "typing target");
    // StructureNotifyMask is what delivers the MapNotify that the wait loop below is looking for.
    XSelectInput(d, x_->window, KeyPressMask | StructureNotifyMask);
    XMapRaised(d, x_->window);
    XFlush(d);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!x_->mapped && std::chrono::steady_clock::now() < end) readFor(std::chrono::milliseconds(50));
    focus();
}

// Closing the connection also frees the window that was created on it.
TypingWindow::~TypingWindow() {
    if (x_->display != nullptr) XCloseDisplay(x_->display);
}

bool TypingWindow::ok() const {
    return x_->display != nullptr && x_->mapped;
}

std::string TypingWindow::id() const {
    return std::to_string(x_->window);
}

void TypingWindow::focus() {
    if (!ok()) return;
    XRaiseWindow(x_->display, x_->window);
    XSetInputFocus(x_->display, x_->window, RevertToParent, CurrentTime);
    // Waits until the server has handled the raise and the focus request, so keys sent right
    // afterwards go to this window.
    XSync(x_->display, False);
}

void TypingWindow::readFor(std::chrono::milliseconds duration) {
    if (x_->display == nullptr) return;
    Display* d = x_->display;
    struct pollfd p {
        ConnectionNumber(d), POLLIN, 0
    };
    // Polls only when Xlib has nothing queued, because events that Xlib has already read off the
    // socket would not wake poll.
    if (XPending(d) == 0) ::poll(&p, 1, static_cast<int>(duration.count()));
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == MapNotify) x_->mapped = true;
        if (event.type != KeyPress) continue;
        char buffer[16];
        KeySym keysym = NoSymbol;
        // Applies the current modifiers, so Shift+a gives "A" with n == 1.
        const int n = XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
        // A press of Shift or Ctrl on its own adds nothing.
        if (IsModifierKey(keysym)) continue;
        // Only printable ASCII (0x20 to 0x7E) is kept as itself. Return yields n == 1 with '\r',
        // which falls outside that range, so it is recorded as "<Return>".
        if (n == 1 && static_cast<unsigned char>(buffer[0]) >= 0x20 &&
            static_cast<unsigned char>(buffer[0]) < 0x7F) {
            typed_ += buffer[0];
        } else {
            const char* name = XKeysymToString(keysym);
            // A keysym with no name is recorded as "<?>".
            typed_ += std::string("<") + (name ? name : "?") + ">";
        }
    }
}

}  // namespace quorix::test
