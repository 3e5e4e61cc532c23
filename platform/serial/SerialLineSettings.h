#pragma once

#include <cstdint>

namespace quorix {

enum class SerialParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class SerialStopBits : std::uint8_t { One, OneAndHalf, Two };

// Everything a port needs to know about the line, in plain numbers so the
// backends do not depend on the component's enumerations.
struct SerialLineSettings {
    std::uint32_t baud = 9600;
    int dataBits = 8;  // 4 to 8; 4 is not representable on termios
    SerialParity parity = SerialParity::None;
    SerialStopBits stopBits = SerialStopBits::One;
    bool nullDiscard = false;  // drop received NUL bytes
    bool parityCheck = false;  // check parity of received bytes
    bool ctsFlow = false;      // hold output while CTS is low (RTS/CTS handshake)
    bool dsrFlow = false;      // hold output while DSR is low (no termios equivalent)
    bool dtrOn = false;        // DTR raised while the port is open
    bool rtsOn = false;        // RTS raised while the port is open
    bool xonIn = false;        // send XOFF/XON when the input queue fills
    bool xonOut = false;       // obey XOFF/XON from the peer

    bool operator==(const SerialLineSettings&) const = default;
};

}  // namespace quorix
