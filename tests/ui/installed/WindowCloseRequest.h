#pragma once

#include <string>

namespace quorix::test {

// What a window manager sends when the operator clicks a window's close box
// (WM_DELETE_WINDOW): the program's own close runs, questions and all. The
// private displays of the tests have no window manager to click. `window` is
// the id as xdotool prints it. False when the display cannot be reached.
bool RequestWindowClose(const std::string& display, const std::string& window);

}  // namespace quorix::test
