#pragma once

#include <cstdint>
#include <string>

namespace quorix {

// Status codes of the FTDI driver calls, numbered as the D2XX library numbers
// them: the device engine posts them as error numbers to the device rows, so
// the numbers are part of what the user sees.
enum FtStatus : std::int32_t {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
    // Not a D2XX status: the system refused this user access to the device
    // (no udev rule, not in its group). Outside the driver's numbers so that
    // no caller takes it for one of them.
    FT_NO_ACCESS = 1000,
};

// The enumerator name of a status ("FT_IO_ERROR"), for log lines; "FT_STATUS_<n>"
// for a number without a name.
std::string ftStatusName(std::int32_t status);

// Arguments of the calls, with the D2XX values.
inline constexpr std::uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;
inline constexpr std::uint32_t FT_OPEN_BY_DESCRIPTION = 2;

inline constexpr std::uint32_t FT_PURGE_RX = 1;
inline constexpr std::uint32_t FT_PURGE_TX = 2;

inline constexpr std::uint16_t FT_FLOW_NONE = 0x0000;
inline constexpr std::uint16_t FT_FLOW_RTS_CTS = 0x0100;
inline constexpr std::uint16_t FT_FLOW_DTR_DSR = 0x0200;
inline constexpr std::uint16_t FT_FLOW_XON_XOFF = 0x0400;

inline constexpr std::uint8_t FT_BITS_7 = 7;
inline constexpr std::uint8_t FT_BITS_8 = 8;
inline constexpr std::uint8_t FT_STOP_BITS_1 = 0;
inline constexpr std::uint8_t FT_STOP_BITS_1_5 = 1;
inline constexpr std::uint8_t FT_STOP_BITS_2 = 2;
inline constexpr std::uint8_t FT_PARITY_NONE = 0;
inline constexpr std::uint8_t FT_PARITY_ODD = 1;
inline constexpr std::uint8_t FT_PARITY_EVEN = 2;
inline constexpr std::uint8_t FT_PARITY_MARK = 3;
inline constexpr std::uint8_t FT_PARITY_SPACE = 4;

// Modem status (low byte of FtBus::getModemStatus).
inline constexpr std::uint32_t FT_MODEM_CTS = 0x10;
inline constexpr std::uint32_t FT_MODEM_DSR = 0x20;
inline constexpr std::uint32_t FT_MODEM_RI = 0x40;
inline constexpr std::uint32_t FT_MODEM_DCD = 0x80;

}  // namespace quorix
