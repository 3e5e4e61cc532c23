#pragma once

// What one pass of a device's work cycle needs of the program around it:
// the link environment (poster, clock, pauses, generation stamp), the data
// module's view for the device record and the process-wide switches. The
// data module makes one and hands it to every worker; tests make their own
// with fakes.

#include <chrono>
#include <functional>
#include <string>

#include "engine/device/DeviceContext.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/catalogue/DeviceParsIni.h"

namespace quorix {

class tDevice;
class tFairnessGate;

struct tDeviceWorkEnv {
    tDeviceLinkEnv& Link;
    const tDeviceContext& Context;
    // Switch D: the gauges' answers are simulated.
    bool DemoMode = false;
    // Switch NOID: no identity is read from the gauges.
    bool NoId = false;
    // The installation's master code word, for the gauges' write commands.
    // Never written to a log line unmasked.
    std::string MasterCodeWord{};
    // The row text of a gauge that did not answer a command.
    std::string StrErrGeraetOff = "Geraet antwortet nicht";
    // The row text of a max/min request the gauge refused.
    std::string StrErrMaxMin = "ERR Max/Min";
    // The installation's device-type lists, for the identity answers; none:
    // no type and no part number is listed.
    const tDevicePars* DevicePars = nullptr;
    // Sends the description's request once more after a reset answer; none:
    // the request goes out again on the running request's timeout.
    std::function<void(tDevice& device, int devIdx)> SendSingleRequest{};
    // The device-parameter exchange's handling of an answer while it runs
    // (`isError`: the gauge answered with an error; `isEndChars`: the answer
    // is complete, not one of its parts); none: not handled.
    std::function<void(tDevice& device, int devIdx, bool isError, bool isEndChars)> DeviceParamsAnswer{};
    // The fairness cycle's lock, held while a continuous timer request tests
    // and sets the lock-step; none: the pass runs without other workers.
    tFairnessGate* Gate = nullptr;
    // A step of the lock-step of continuous timer requests starts: the
    // control timer that releases the next step must run. Called under the
    // gate's lock. None: nothing to tell (the timer runs by itself).
    std::function<void()> LockStepStarted{};
    // Sends the current step of a device-parameter exchange (its start and
    // its repeats); none: gauges have no parameter exchange and such a
    // command ends at once.
    std::function<void(tDevice& device, int devIdx, tDeviceWorkEnv& env)> SendDeviceParamsStep{};
    // Checks a radio parameter exchange's answer wait (repeat or give up);
    // the exchange does it under the lock it shares with the radio callback
    // thread. None: the radio parameter actions are not timed out.
    std::function<void(tDevice& device, int devIdx, tDeviceWorkEnv& env)> AntDeviceParamsTimeout{};
};

// A pause of the worker: through the link environment's pause when it has
// one (tests count the pauses instead of waiting), else the thread waits,
// ended early when its worker is told to stop. Nothing for a pause of zero
// or less. False when the worker has been told to stop.
bool WorkerPause(const tDeviceWorkEnv& env, std::chrono::milliseconds ms);

}  // namespace quorix
