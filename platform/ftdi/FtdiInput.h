#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>

namespace quorix {

// What one open FTDI cable has received, as its bulk-in transfers deliver it.
//
// The chip sends its input in USB packets of `packetSize` bytes at most, each
// starting with two status bytes (modem lines, line status) and followed by
// data; it sends one also when it has no data, every latency-timer period and
// when the modem lines change. A completed transfer holds one or more such
// packets back to back. `feed` strips the status bytes, keeps the data in the
// cable's receive buffer and the latest status for the modem-line calls, and
// wakes the cable's user when data came, the modem lines changed or the
// cable failed - not for the status-only packets of an idle chip, so an idle
// user sleeps.
//
// `feed` and `fail` run on the USB event thread; the rest on the cable's
// user. The wake-up is called without the buffer's lock, so it may look at
// nothing here but may wake someone who does.
class FtdiInput {
  public:
    using Clock = std::chrono::steady_clock;
    using Wake = std::function<void()>;

    // Beyond this the buffer takes no more until it is read, so a program
    // that never reads cannot grow it without end; what comes beyond is
    // dropped (and counted).
    static constexpr std::size_t kMaxBuffered = 65536;
    // The modem-line bits of the status (CTS, DSR, RI, DCD); the low four
    // bits and the line status change with no line moving.
    static constexpr std::uint32_t kModemLines = 0xF0;

    // One completed transfer of `bytes`, packets of `packetSize` each (the
    // last may be shorter). A packet too short to hold the status bytes is
    // ignored.
    void feed(std::span<const std::uint8_t> bytes, std::size_t packetSize);
    // The cable went away or its transfers failed: reads and the queue status
    // report it from now on; the user is woken.
    void fail();

    // Who is woken; a new one replaces the old. Once this returns (also with
    // an empty one), the old one is neither running nor called again.
    void setWake(Wake wake);

    // Waits until `count` bytes are buffered, the cable failed or `deadline`
    // has passed, then takes at most `count` bytes into `out`. Returns
    // whether the cable still works.
    bool read(std::span<std::uint8_t> out, Clock::time_point deadline, std::size_t& got);
    std::size_t size() const;
    bool failed() const;
    void clear();
    // Low byte: modem lines; second byte: line status, of the latest packet.
    // False before the first packet.
    bool status(std::uint32_t& status) const;
    std::size_t dropped() const;

  private:
    void wake();

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::uint8_t> buffer_;
    std::uint32_t status_ = 0;
    bool hasStatus_ = false;
    bool failed_ = false;
    std::size_t dropped_ = 0;

    std::mutex wakeMutex_;  // held while the wake-up runs or is replaced
    Wake wake_;
};

}  // namespace quorix
