#pragma once

#include <string>

namespace quorix {

// Marks COM number `port` as reserved in the COM database text (two
// upper-case hex digits per byte, separated by ","; bit (port - 1) mod 8 of
// byte (port - 1) div 8). The text never grows: a port whose byte lies beyond
// its end, or a byte that is not two hex digits, stays unmarked. True when
// the text changed.
bool ComDbMarkPort(std::string& comDb, int port);

}  // namespace quorix
