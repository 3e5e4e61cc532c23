#pragma once

#include "sim/probe/SimUsbBus.h"

namespace quorix {

// The simulated bus behind the exported interface in this test program.
SimUsbBus& testUsbBus();

}  // namespace quorix
