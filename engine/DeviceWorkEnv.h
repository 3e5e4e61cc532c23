#pragma once

// What one pass of a device's work cycle needs of the program around it:
// the link environment (poster, clock, pauses, generation stamp), the data
// module's view for the device record and the process-wide switches. The
// data module makes one and hands it to every worker; tests make their own
// with fakes.

#include <string>

#include "engine/DeviceContext.h"
#include "engine/DeviceLinkOps.h"

namespace quorix {

struct tDeviceWorkEnv {
    tDeviceLinkEnv& Link;
    const tDeviceContext& Context;
    // Switch D: the gauges' answers are simulated.
    bool DemoMode = false;
    // Switch NOID: no identity is read from the gauges.
    bool NoId = false;
    // The installation's master code word, for the gauges' write commands.
    // Never written to a log line unmasked.
    std::string MasterCodeWord;
};

}  // namespace quorix
