#pragma once

#include <string>
#include <string_view>

namespace quorix {

// The display a program's windows go to names the session it runs in: two
// sessions of one user (two displays, a local and a remote login) share the
// user's runtime folder, office profile and pipes, but never a display. What
// must be one per session (the running program, its office) is keyed by it.

// The display of the session, from the environment as Qt reads it
// (QT_QPA_PLATFORM, WAYLAND_DISPLAY, DISPLAY): the X display in its normal
// form when Qt opens X, the Wayland display when Qt takes Wayland, empty for
// the platforms without one (offscreen).
std::string SessionDisplayName(const char* qpaPlatform, const char* waylandDisplay, const char* display);
std::string SessionDisplayNameFromProcess();

// An X display name in its normal form, so that the ways of writing one
// display compare equal: the screen dropped (":0.0" is ":0") and the local
// host written as none ("unix:0" is ":0"). Other text is returned as it is.
std::string NormalXDisplay(std::string_view name);

// A display name as a part of a file or pipe name: letters, digits and "-"
// kept, everything else (the colon, dots, path separators) as "_", so that
// no name steers a path; a long name shortened, told apart by a hash of the
// whole. Empty for an empty name.
std::string SessionDisplayKey(std::string_view name);

}  // namespace quorix
