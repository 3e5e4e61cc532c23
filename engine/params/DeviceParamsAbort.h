#pragma once

// Ending a parameter exchange or an identity write that takes too long (or
// whose dialog closes), from the main thread.

namespace quorix {

class tDevice;

// A command the worker has not taken yet is withdrawn; a running exchange
// gets the abort command, which the worker takes over in its own pass and
// ends there. The main thread never clears the worker's current action
// itself: the worker may be in the middle of the exchange.
void AbortDeviceParamsAction(tDevice& device);
// The same for the identity write of the settings dialog (part number,
// serial number, the identity read back).
void AbortIdentityAction(tDevice& device);

}  // namespace quorix
