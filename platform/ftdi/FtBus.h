#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ftdi/FtStatus.h"

namespace quorix {

// Handle of an open FTDI device; 0 is never a valid handle.
using FtHandle = std::uint32_t;

// Which text a by-index list call returns.
enum class FtListField { SerialNumber, Description };

// What FtBus::getDeviceInfoDetail reports of one listed device.
struct FtDeviceInfo {
    std::uint32_t flags = 0;  // bit 0: the device is open
    std::uint32_t type = 0;   // chip type, as the backend knows it
    std::uint32_t id = 0;     // vendor id << 16 | product id
    std::uint32_t locId = 0;  // USB location
    std::string serialNumber;
    std::string description;
    FtHandle handle = 0;
};

// The FTDI driver as the device links use it: the D2XX calls the FTDI cable
// class makes, one method each, every one returning the call's status. Two
// implementations: LibFtdiBus on libftdi1 for real cables, and the simulated
// bus of the tests.
//
// Indices refer to the list taken by the last listNumber(); a device plugged
// or unplugged since then is not seen by index until the next count. Every
// method may be called from any thread; one open handle has one user at a
// time, and calls on different handles run in parallel.
class FtBus {
  public:
    virtual ~FtBus() = default;

    // Counts the devices and takes the list that the index calls refer to.
    // `count` is 0 when the call fails.
    virtual FtStatus listNumber(std::uint32_t& count) = 0;
    // Serial number or description of listed device `index`, cut at the
    // first 0 byte; empty when the call fails.
    virtual FtStatus listByIndex(std::uint32_t index, FtListField field, std::string& text) = 0;
    virtual FtStatus getDeviceInfoDetail(std::uint32_t index, FtDeviceInfo& info) = 0;

    virtual FtStatus open(std::uint32_t index, FtHandle& handle) = 0;
    // By FT_OPEN_BY_SERIAL_NUMBER or FT_OPEN_BY_DESCRIPTION; looks at the
    // devices present now, not at the last list.
    virtual FtStatus openEx(std::string_view arg, std::uint32_t flags, FtHandle& handle) = 0;
    virtual FtStatus close(FtHandle handle) = 0;

    virtual FtStatus resetDevice(FtHandle handle) = 0;
    // `mask`: FT_PURGE_RX and/or FT_PURGE_TX.
    virtual FtStatus purge(FtHandle handle, std::uint32_t mask) = 0;

    virtual FtStatus setRts(FtHandle handle) = 0;
    virtual FtStatus clrRts(FtHandle handle) = 0;
    virtual FtStatus setDtr(FtHandle handle) = 0;
    virtual FtStatus clrDtr(FtHandle handle) = 0;

    virtual FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) = 0;
    virtual FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                            std::uint8_t parity) = 0;
    virtual FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                    std::uint8_t xoff) = 0;
    virtual FtStatus setChars(FtHandle handle, std::uint8_t eventChar, bool eventEnabled,
                              std::uint8_t errorChar, bool errorEnabled) = 0;
    // Milliseconds; a read waits at most `readMs` for the bytes it asks for.
    virtual FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual FtStatus setLatencyTimer(FtHandle handle, std::uint8_t ms) = 0;
    virtual FtStatus getLatencyTimer(FtHandle handle, std::uint8_t& ms) = 0;

    // Low byte: modem lines (FT_MODEM_CTS ...); second byte: line status.
    virtual FtStatus getModemStatus(FtHandle handle, std::uint32_t& status) = 0;
    // The instantaneous state of the data pins.
    virtual FtStatus getBitMode(FtHandle handle, std::uint8_t& pins) = 0;
    // Bytes received and not yet read.
    virtual FtStatus getQueueStatus(FtHandle handle, std::uint32_t& rxBytes) = 0;

    virtual FtStatus write(FtHandle handle, std::span<const std::uint8_t> bytes, std::uint32_t& written) = 0;
    // Returns when `buffer` is full or the read timeout has passed; a timeout
    // is not an error (`got` tells how many bytes came).
    virtual FtStatus read(FtHandle handle, std::span<std::uint8_t> buffer, std::uint32_t& got) = 0;

    // The COM port number of the cable; negative when it has none.
    virtual FtStatus getComPortNumber(FtHandle handle, std::int32_t& number) = 0;

    // What the user of an open handle is woken with instead of asking the
    // cable every few milliseconds: called when bytes have come in, when the
    // modem lines changed and when the cable went away, on a thread of the
    // bus, with none of the bus's locks held that a bus call takes. It may
    // only wake someone: it must not call the bus. A new one replaces the
    // old; closing the handle drops it. Once this call (also with an empty
    // one) or close() has returned, the old one is neither running nor called
    // again, so its target may go.
    using InputWake = std::function<void()>;
    virtual FtStatus setInputWake(FtHandle handle, InputWake wake) = 0;
    // Whether the wake-up above comes; without it a user has to keep looking.
    virtual bool wakesOnInput() const = 0;
};

}  // namespace quorix
