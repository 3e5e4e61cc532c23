#pragma once

// The pieces of answer interpretation that do not depend on the running
// command: what counts as an error answer, how an error answer is shown,
// and queuing an answer for the main thread. Worker thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorix {

class tDevice;
struct tDeviceWorkEnv;

inline constexpr std::string_view kDeviceTypeK7305 = "Vastigon K7305";

// An answer is an error when it contains "ERR"; a "Vastigon K7305"
// answering "ERR6" has no value yet, which is no error.
bool AnswerIsError(std::string_view answer, std::string_view deviceType);

// The row text of an error answer: what the gauge sent, without control
// characters, so that line noise cannot reach the window as anything but
// plain text.
std::string PlainErrorText(std::string_view answer);

// Queues the parts of one answer together (every part but the last with
// the "more parts" flag) and posts WM_NEWMW once for each.
void QueueAnswerParts(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::span<const std::string> parts);

}  // namespace quorix
