#pragma once

#include "platform/serial/SerialPort.h"

namespace quorix {

// A tty device through termios: opened non-blocking and without becoming the
// controlling terminal, locked with flock so two holders cannot share it,
// every wait bounded by poll().
class TermiosSerialPort final : public SerialPort {
  public:
    TermiosSerialPort() = default;
    ~TermiosSerialPort() override;
    TermiosSerialPort(const TermiosSerialPort&) = delete;
    TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

    int open(const std::string& path) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }

    bool configure(const SerialLineSettings& settings) override;
    bool setQueueSizes(int inSize, int outSize) override;

    SerialIoResult read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    SerialIoResult write(std::span<const std::uint8_t> bytes, int timeoutMs) override;

    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    bool setBreak(bool on) override;
    bool modemLines(ModemLines& lines) override;
    bool purge(bool transmit, bool receive) override;
    bool queueStatus(std::uint32_t& inQueue, std::uint32_t& outQueue) override;
    int inputHandle() const override { return fd_; }

    // The descriptor while open, -1 otherwise (for diagnostics and tests).
    int nativeHandle() const { return fd_; }

  private:
    bool setModemBit(int bit, bool on);

    int fd_ = -1;
    bool nullDiscard_ = false;
};

}  // namespace quorix
