#include "platform/serial/TermiosLineSettings.h"

#include <array>
#include <utility>

namespace quorix {

namespace {

constexpr std::array<std::pair<std::uint32_t, speed_t>, 30> kSpeeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

std::optional<tcflag_t> sizeFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        case 8:
            return CS8;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<speed_t> standardSpeed(std::uint32_t baud) {
    for (const auto& [rate, constant] : kSpeeds) {
        if (rate == baud) return constant;
    }
    return std::nullopt;
}

bool applyLineSettings(const SerialLineSettings& s, termios& t, bool& needsCustomSpeed) {
    const auto size = sizeFlag(s.dataBits);
    if (!size || s.baud == 0) return false;

    termios n = t;
    // A measuring line carries bytes as they are: no line editing, echo,
    // signals or newline translation in either direction.
    n.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK |
                   IGNPAR | IUCLC | IMAXBEL);
    n.c_oflag &= ~OPOST;
    n.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    n.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // Modem status lines are read on request only; they must neither block
    // the open nor hang the line up.
    n.c_cflag |= CREAD | CLOCAL | *size;

    switch (s.parity) {
        case SerialParity::None:
            break;
        case SerialParity::Even:
            n.c_cflag |= PARENB;
            break;
        case SerialParity::Odd:
            n.c_cflag |= PARENB | PARODD;
            break;
        case SerialParity::Mark:
            n.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SerialParity::Space:
            n.c_cflag |= PARENB | CMSPAR;
            break;
    }
    // termios knows one or two stop bits; UARTs send 1.5 when two are asked
    // for with 5 data bits, which is the only size where 1.5 exists.
    if (s.stopBits != SerialStopBits::One) n.c_cflag |= CSTOPB;
    if (s.parityCheck && s.parity != SerialParity::None) n.c_iflag |= INPCK;
    if (s.ctsFlow) n.c_cflag |= CRTSCTS;
    if (s.xonIn) n.c_iflag |= IXOFF;
    if (s.xonOut) n.c_iflag |= IXON;
    n.c_cc[VSTART] = 0x11;
    n.c_cc[VSTOP] = 0x13;
    // Reads are timed by poll() and the descriptor is non-blocking, so
    // read() never waits. VMIN 1 keeps "no input yet" (EAGAIN) apart from
    // end of file, which only a hung-up line returns.
    n.c_cc[VMIN] = 1;
    n.c_cc[VTIME] = 0;

    needsCustomSpeed = false;
    if (const auto speed = standardSpeed(s.baud)) {
        cfsetispeed(&n, *speed);
        cfsetospeed(&n, *speed);
    } else {
        needsCustomSpeed = true;
    }
    t = n;
    return true;
}

}  // namespace quorix
