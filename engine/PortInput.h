#pragma once

// Hands a wired link's input over to the device's answer queue: the worker
// reads what is waiting, collects it in sKomplettAntwort, and every answer
// completed by the description's end characters goes to LstAntworten
// together with its end characters (a part ended by the part end characters
// goes as a part with more to follow).

#include <cstddef>

namespace quorix {

class tDevice;

// Text collected without an end character at most; beyond it the collection
// is dropped with a log line, so a gauge that never ends its answers cannot
// grow it without bound.
inline constexpr std::size_t kMaxCollectedAnswer = 4096;

// One read of the device's port; true on a link error (the caller closes).
bool CollectPortInput(tDevice& device);

}  // namespace quorix
