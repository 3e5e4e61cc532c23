#pragma once

// Reading what a wired gauge has sent and interpreting each complete answer
// for the command that is running. Runs in the device's worker only.

#include "engine/Device.h"
#include "engine/DeviceWorkEnv.h"

namespace quorix {

// The reading step of a worker pass, by the description's answer mode:
// text answers cut at the end characters, bit answers ("ON "/"OFF"), byte
// frames. Each complete answer is interpreted.
void ReadDeviceAnswer(tDevice& device, int devIdx, tDeviceWorkEnv& env);

// Interprets device.AktAntwort for the running action. `isEndChars`: the
// answer ended with the full end characters (false: a part of a
// multi-part answer).
void InterpretAntwort(tDevice& device, int devIdx, tDeviceWorkEnv& env, bool isEndChars);

}  // namespace quorix
