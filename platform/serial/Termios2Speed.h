#pragma once

#include <cstdint>

namespace quorix {

// Baud rates that glibc has no constant for (14400 among them) are set with
// the kernel's termios2 record and BOTHER. Kept apart because the kernel's
// termios headers cannot be mixed with glibc's <termios.h>.
bool setCustomSpeed(int fd, std::uint32_t baud);

// The output speed the kernel holds for fd, or 0 when it cannot be read.
std::uint32_t readSpeed(int fd);

}  // namespace quorix
