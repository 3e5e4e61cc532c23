#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/serial/SerialLineSettings.h"

namespace quorix {

// The modem status lines a port reports.
struct ModemLines {
    bool cts = false;
    bool dsr = false;
    bool ring = false;
    bool dcd = false;

    bool operator==(const ModemLines&) const = default;
};

// Outcome of one read or write call.
struct SerialIoResult {
    enum class Status : std::uint8_t {
        Ok,       // count bytes moved (a read may return fewer than asked)
        Timeout,  // the time ran out; count bytes moved before that
        Failed,   // the port failed or the peer hung up; count bytes moved before that
    };
    Status status = Status::Ok;
    std::size_t count = 0;

    bool ok() const { return status == Status::Ok; }
};

// One serial device as the serial component sees it. The termios backend
// talks to a real tty; the fake backend lets tests script what ptys cannot
// show (modem lines, masked data bits, failing calls). A port is used by one
// thread at a time.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Opens the device exclusively. Returns 0 or the errno of the failure
    // (EBUSY when another holder has it locked).
    virtual int open(const std::string& path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Applies line settings, DTR/RTS state included. False when the device
    // refused them or they cannot be represented; the previous settings stay.
    virtual bool configure(const SerialLineSettings& settings) = 0;
    // Driver queue sizes asked for; Linux sizes its queues itself, so this
    // is advisory.
    virtual bool setQueueSizes(int inSize, int outSize) = 0;

    // Waits at most timeoutMs (0: do not wait) for input and returns what is
    // there, up to buffer.size() bytes.
    virtual SerialIoResult read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
    // Writes all bytes within timeoutMs.
    virtual SerialIoResult write(std::span<const std::uint8_t> bytes, int timeoutMs) = 0;

    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;
    virtual bool setBreak(bool on) = 0;
    virtual bool modemLines(ModemLines& lines) = 0;
    // Drops what waits in the transmit and/or receive queue.
    virtual bool purge(bool transmit, bool receive) = 0;
    // Bytes waiting in the receive and transmit queues.
    virtual bool queueStatus(std::uint32_t& inQueue, std::uint32_t& outQueue) = 0;
    // A descriptor that polls readable (POLLIN) when input is waiting, for a
    // caller that sleeps until its line has something; -1 when the backend
    // has none (the caller then looks again after a short bound).
    virtual int inputHandle() const { return -1; }
};

}  // namespace quorix
