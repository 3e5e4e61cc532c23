#pragma once

// Checks on a value answer before it is queued: cleaning off what is not
// part of the value, and the description's plausibility test that keeps
// line noise and half answers out of the queue.

#include <string>
#include <string_view>

#include "engine/catalogue/DeviceDescr.h"

namespace quorix {

// The gauge types whose answers need their own cleaning.
struct tAnswerDevice {
    std::string_view DeviceType;
    bool Rivulan = false;  // roughness tester: the value is the first numeric token
};

// Removes what is not part of the value:
// - cables of the "Opto" kind put a status character in front of an
//   unsigned value; it goes unless it is a sign or part of the number;
// - a roughness tester's answer is reduced to its first numeric token;
// - control characters and bytes above "z" go, except end characters.
std::string CleanAntwort(std::string_view answer, const rDeviceDescr& descr, const tAnswerDevice& device);

// The description's plausibility test: not blank; then either the text at
// the given position, or the exact length, or nothing more.
bool AntwortPlausibel(std::string_view answer, const rDeviceDescr& descr);

// The character ends an answer or a part of one.
bool IsEndChar(char c, const rDeviceDescr& descr);

}  // namespace quorix
