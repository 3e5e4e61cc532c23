#pragma once

// How a device's worker reports: window messages stamped with the device
// set's generation (LParam = device number), lines of the diagnostic log
// beginning with the device number, and answers queued for the main thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/device/LedState.h"

namespace quorix {

class tDevice;
struct tDeviceWorkEnv;

// The text every "no data" answer carries in the queue.
inline constexpr std::string_view kNoDataAntwort = "no data";

void PostWorkerMessage(int devIdx, tDeviceWorkEnv& env, std::uint32_t msg, std::int32_t wParam,
                       std::string payload = {});
void PostLedState(int devIdx, tDeviceWorkEnv& env, tLedState state);
// Sets the device's error text first (the main thread reads it on the
// message), then posts WM_ERRORMSG with `number`.
void PostDeviceError(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::int32_t number, std::string text);
// The device number followed by `text`, while diagnosis is on.
void WorkerLine(int devIdx, std::string_view text);
// Queues an answer and posts WM_NEWMW 0.
void QueueAntwort(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::string text, bool isEndChars);

}  // namespace quorix
