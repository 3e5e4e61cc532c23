#pragma once

// What becomes of the program when its X display goes away (a shutdown that
// ends the X server with every other process, a crashed server).
//
// Xlib's answer to a broken connection is to end the process with exit(1)
// from inside whichever call found it: a reader thread's XPending, a close's
// XSync under its owner's lock. Static destructors then run beside live
// threads and nothing of the program's own end runs. Here a connection's
// loss ends no process: its owner is told through a flag of its own, every
// later call on it returns at once, and the program ends the orderly way.

#include <atomic>

struct _XDisplay;

namespace quorix {

// Process-wide: an I/O error on any X connection is reported on stderr and
// left to that connection's own exit handler (below); a connection without
// one still ends the process, as Xlib's default does. Installed once the
// toolkit has its connection (it sets a handler of its own that ends the
// process); safe to call again.
void InstallDisplayLossHandler();

// `display` survives its loss: `lost` is set, and the process goes on.
// `lost` must outlive the connection. Takes effect once
// InstallDisplayLossHandler has run.
void KeepRunningWhenLost(_XDisplay* display, std::atomic<bool>* lost);

// True when the server has closed `display`'s connection, told from its
// socket without reading from it. Xlib survives a loss only inside the call
// that found it: a later call that needs an answer (a key lookup, a map)
// may read the freed state and crash, so a connection's owner asks this
// before each use. The thread that uses the connection asks.
bool ConnectionGone(_XDisplay* display);

}  // namespace quorix
