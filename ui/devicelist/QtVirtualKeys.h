#pragma once

#include <cstdint>

namespace quorix {

// The virtual key of a Qt key code, through the keyboard hook layer's own
// keysym table, so that a key typed into a window of the program and the
// same key seen by the hook name the same request key. 0 when none.
std::uint16_t virtualKeyForQtKey(int qtKey);

}  // namespace quorix
