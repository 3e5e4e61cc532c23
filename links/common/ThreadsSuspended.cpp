/*
 * Defines the one suspend flag that every worker reads; it starts clear.
 */
#include "links/common/ThreadsSuspended.h"

namespace quorix {

std::atomic<bool> ThreadsSuspended{false};

}  // namespace quorix
