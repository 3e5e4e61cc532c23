#pragma once

// The program's end when its display goes away under it (a shutdown that
// ends the X server beside the program, a crashed X server).
//
// Qt's X11 platform ends the process with exit(1) on the GUI thread, from
// inside its next round of window events, once its connection to the server
// has broken; it says so as a warning just before. Static destructors would
// then run beside the program's live threads, and its own end (workers
// stopped, the running station kept) would never run. That warning is the
// program's last moment: `onLost` runs the end there, on the GUI thread,
// and the process ends with status 0, never returning into Qt nor into any
// wait below it.
//
// The program's other connections to the display (the key hook's, the
// keyboard output's) survive it (platform/display/DisplayLoss.h); so does
// the Xlib side of Qt's own, which Qt would otherwise end the process from.

#include <functional>

namespace quorix {

// Once, after the QGuiApplication is made.
void EndOrderlyWhenTheDisplayIsLost(std::function<void()> onLost);

}  // namespace quorix
