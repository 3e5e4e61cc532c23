#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quorix {

// The X display the Qt program is about to open, from its environment
// (QT_QPA_PLATFORM, WAYLAND_DISPLAY, DISPLAY): nullopt when Qt opens no X
// display (offscreen, Wayland and the other platforms take care of their
// own connection), else the display's name, empty when DISPLAY is not set.
std::optional<std::string> XDisplayQtWillOpen(const char* qpaPlatform, const char* waylandDisplay,
                                              const char* display);

// Tries to connect to the X display `name` until it answers or `bound` has
// passed, a new try every `retry`. A loaded X server, or a login whose
// display comes up after the program was started, is given that time;
// Qt itself tries once and aborts. `onFirstMiss` is called once, when the
// first try fails. Each try runs on a thread of its own, so a server that
// accepts but never answers does not hold the caller past `bound`.
//
// The try that answered stays connected until ReleaseXDisplayWait(): an X
// server that is not told otherwise resets when its last client leaves and
// drops the connections that arrive during the reset. Closed at once, it
// could leave the server without a client just as the program makes its
// own connection, which Qt then finds refused and aborts.
bool WaitForXDisplay(const std::string& name, std::chrono::milliseconds bound,
                     std::chrono::milliseconds retry = std::chrono::milliseconds(250),
                     const std::function<void()>& onFirstMiss = {});

// Closes the connection WaitForXDisplay kept; called once the program has
// its own. Without the call it closes at the program's end.
void ReleaseXDisplayWait();

}  // namespace quorix
