#pragma once

// Reading what a wired gauge has sent and interpreting each complete answer
// for the command that is running. Runs in the device's worker only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/device/Device.h"
#include "engine/workers/DeviceWorkEnv.h"

namespace quorix {

// The reading step of a worker pass, by the description's answer mode:
// text answers cut at the end characters, bit answers ("ON "/"OFF"), byte
// frames. Each complete answer is interpreted.
void ReadDeviceAnswer(tDevice& device, int devIdx, tDeviceWorkEnv& env);

// Interprets device.AktAntwort for the running action. `isEndChars`: the
// answer ended with the full end characters (false: a part of a
// multi-part answer).
void InterpretAntwort(tDevice& device, int devIdx, tDeviceWorkEnv& env, bool isEndChars);

// Text collected without an end character at most; beyond it the collection
// is dropped with a log line, so a gauge that never ends its answers cannot
// grow it without bound.
inline constexpr std::size_t kMaxCollectedAnswer = 4096;

// What the reading step does with the input it got, by answer mode. The
// reading step calls them after reading the link; tests and fuzzing feed
// them directly.
// Text: collected in sKomplettAntwort and cut at the end characters (text
// without an end is kept up to a bound, then dropped with a log line).
void TakeTextInput(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::string_view text);
// The input pins of a bit answer: "ON " or "OFF", queued when it changed.
void TakeInputBits(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::uint8_t bits);
// The bytes of a frame gauge; other descriptions drop them.
void TakeFrameInput(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::span<const std::uint8_t> bytes);

}  // namespace quorix
