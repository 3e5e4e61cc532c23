/*
 * Sets a baud rate that has no glibc constant through the kernel's termios2 record, marking both
 * the output and the IBSHIFT-shifted input speed field as BOTHER with explicit speeds; readSpeed
 * returns 0 when the record cannot be read.
 */
#include "platform/serial/Termios2Speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace quorix {

bool setCustomSpeed(int fd, std::uint32_t baud) {
    struct termios2 t2 {};
    if (::ioctl(fd, TCGETS2, &t2) != 0) return false;
    t2.c_cflag &= ~CBAUD;
    t2.c_cflag |= BOTHER;
    t2.c_cflag &= ~(CBAUD << IBSHIFT);
    t2.c_cflag |= BOTHER << IBSHIFT;
    t2.c_ispeed = baud;
    t2.c_ospeed = baud;
    return ::ioctl(fd, TCSETS2, &t2) == 0;
}

std::uint32_t readSpeed(int fd) {
    struct termios2 t2 {};
    if (::ioctl(fd, TCGETS2, &t2) != 0) return 0;
    return t2.c_ospeed;
}

}  // namespace quorix
