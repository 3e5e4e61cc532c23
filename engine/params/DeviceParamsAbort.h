#pragma once

// Ending a parameter exchange that takes too long, from the main thread.

namespace quorix {

class tDevice;

// A command the worker has not taken yet is withdrawn; a running exchange
// gets the abort command, which the worker takes over in its own pass and
// ends there. The main thread never clears the worker's current action
// itself: the worker may be in the middle of the exchange.
void AbortDeviceParamsAction(tDevice& device);

}  // namespace quorix
