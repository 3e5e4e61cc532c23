#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial/SerialPort.h"

namespace quorix {

// The far side and the wiring of a fake port, shared between the test and the
// port object it hands to the component. It shows what a pty cannot: modem
// lines, data bits cut off by the line, failing driver calls, hang-ups.
// Thread-safe, so a test thread may feed bytes while the port waits.
class FakeSerialLine {
  public:
    // Output line changes in the order the port made them.
    struct LineEvent {
        enum class Line : std::uint8_t { Dtr, Rts, Break };
        Line line;
        bool on;
        bool operator==(const LineEvent&) const = default;
    };

    // --- scripted by the test
    void setOpenError(int err);           // next opens fail with this errno (0: succeed)
    void feed(const std::string& bytes);  // bytes the device sends
    void setModemLines(ModemLines lines);
    void setModemStatusFails(bool fails);
    void setReadFails(bool fails);
    void setWriteFails(bool fails);
    void setConfigureFails(bool fails);
    // Accept at most this many more bytes before writes time out (-1: no limit).
    void setWriteCapacity(long bytes);
    // The device goes away: waiting and later reads fail.
    void hangUp();

    // --- observed by the test
    bool isOpen() const;
    int openCount() const;
    std::string openedPath() const;
    SerialLineSettings settings() const;
    int configureCount() const;
    std::string written() const;  // as the device received it (data bits applied)
    std::vector<LineEvent> lineEvents() const;
    bool dtr() const;
    bool rts() const;
    bool breakOn() const;
    int lastReadTimeoutMs() const;
    int lastWriteTimeoutMs() const;
    std::size_t pendingInput() const;
    int purgeCount() const;

  private:
    friend class FakeSerialPort;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int openError_ = 0;
    bool open_ = false;
    int openCount_ = 0;
    std::string path_;
    SerialLineSettings settings_{};
    int configureCount_ = 0;
    bool configureFails_ = false;
    std::deque<std::uint8_t> input_;
    std::string written_;
    std::vector<LineEvent> events_;
    bool dtr_ = false;
    bool rts_ = false;
    bool break_ = false;
    ModemLines modem_{};
    bool modemFails_ = false;
    bool readFails_ = false;
    bool writeFails_ = false;
    bool hungUp_ = false;
    long writeCapacity_ = -1;
    int lastReadTimeout_ = -1;
    int lastWriteTimeout_ = -1;
    int purgeCount_ = 0;
};

// A port that talks to a FakeSerialLine. Like a real line it keeps only the
// configured number of data bits of every byte in both directions; like
// Linux it raises DTR and RTS when it opens.
class FakeSerialPort final : public SerialPort {
  public:
    explicit FakeSerialPort(std::shared_ptr<FakeSerialLine> line) : line_(std::move(line)) {}

    int open(const std::string& path) override;
    void close() override;
    bool isOpen() const override;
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

  private:
    std::shared_ptr<FakeSerialLine> line_;
    bool open_ = false;
};

}  // namespace quorix
