#pragma once

#include <cstdint>
#include <vector>

namespace quorix {

// A sine tone as 16-bit signed mono samples, for the beep played when a
// wave file is missing. The first and last few milliseconds fade in and out
// so the speaker does not click.
std::vector<std::int16_t> MakeBeepTone(int frequencyHz, int durationMs, int sampleRate);

}  // namespace quorix
