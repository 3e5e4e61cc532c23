#pragma once

#include <atomic>

namespace quorix {

// Set by the main thread while the computer goes to sleep: every worker keeps
// running but skips its work and passes only once a second. Shared by the
// receivers' workers and the device workers.
extern std::atomic<bool> ThreadsSuspended;

}  // namespace quorix
