#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/gaugesim/GaugeProfile.h"

namespace quorix {

// Gauges of the catalogue on pseudo-terminals, for tests and for trying the
// program without hardware. Each gauge gets a pty of its own: a program opens
// the slave path as its serial port, the simulator answers on the master side
// from one thread. Value requests are answered with the configured value;
// a gauge can also answer late, not at all, with garbage first, stream by
// itself, or hang up. All setters are thread-safe.
class GaugeSimulator {
  public:
    GaugeSimulator();
    ~GaugeSimulator();
    GaugeSimulator(const GaugeSimulator&) = delete;
    GaugeSimulator& operator=(const GaugeSimulator&) = delete;

    // Serves a new gauge; returns its index. Throws std::runtime_error when
    // the system gives no pseudo-terminal.
    std::size_t addGauge(GaugeProfile profile);
    // A new gauge in the place of gauge i (hung up first if it is still on
    // its line): it takes i's index on a pseudo-terminal of its own, and
    // what the gone gauge still owed is dropped. A rig that plugs gauges in
    // and out for hours keeps a fixed number of them this way. Throws
    // std::runtime_error as addGauge does, or when gauge i does not hang up.
    void replaceGauge(std::size_t i, GaugeProfile profile);
    std::size_t gaugeCount() const;

    // The device path a program opens to reach gauge i.
    std::string slavePath(std::size_t i) const;
    std::string name(std::size_t i) const;

    void setValue(std::size_t i, std::string value);
    // Answers leave this many milliseconds after their request.
    void setAnswerDelayMs(std::size_t i, int ms);
    // A silent gauge takes requests and answers nothing.
    void setSilent(std::size_t i, bool silent);
    // Every ms milliseconds the gauge sends a value by itself (0: off).
    void setStreamIntervalMs(std::size_t i, int ms);
    // Bytes sent before each answer, as a noisy line would.
    void setGarbage(std::size_t i, std::string bytes);
    // Sends bytes at once.
    void sendRaw(std::size_t i, const std::string& bytes);
    // The gauge's side of the line goes away: the port's holder sees a hang-up.
    void hangUp(std::size_t i);

    // Value requests the gauge has taken so far.
    std::size_t requestCount(std::size_t i) const;
    // Waits (at most timeoutMs) until gauge i has taken at least n value requests.
    bool waitForRequests(std::size_t i, std::size_t n, int timeoutMs) const;
    // What the gauge has received: everything, or for a gauge that runs for
    // hours (a soak) at least its last kReceivedKept bytes, so the record
    // does not grow without end; nothing once the gauge has hung up.
    std::string received(std::size_t i) const;
    static constexpr std::size_t kReceivedKept = 4096;

    // Moments on the line, for measuring what a program adds to a value's
    // road: the first byte of a request or command read by the gauge (input
    // while nothing incomplete waits in its buffer), and the last byte of a
    // value answer written. Called on the simulator's thread with its lock
    // held, so it must be short and must not call back.
    enum class LineEvent { RequestFirstByte, AnswerLastByte };
    using LineObserver =
        std::function<void(std::size_t gauge, LineEvent event, std::chrono::steady_clock::time_point at)>;
    void setLineObserver(LineObserver observer);

  private:
    struct Gauge {
        GaugeProfile profile;
        int master = -1;
        int keepOpen = -1;  // our own slave handle: the line stays up while no program holds it
        std::string path;
        int delayMs = 0;
        bool silent = false;
        int streamMs = 0;
        std::uint64_t nextStream = 0;
        std::string garbage;
        std::string buffer;
        std::string received;
        std::size_t requests = 0;
        bool alive = true;
    };
    struct Pending {
        std::uint64_t due;
        std::size_t gauge;
        std::string bytes;
        bool isValue;
    };

    static std::unique_ptr<Gauge> openGauge(GaugeProfile profile);
    void run();
    void wake();
    void takeInput(std::size_t i, const char* data, std::size_t n, std::uint64_t now);
    void sendDue(std::uint64_t now);
    void writeTo(Gauge& g, const std::string& bytes);
    static void closeGauge(Gauge& g);

    mutable std::mutex mutex_;
    // Signalled when a gauge took a request or was hung up.
    mutable std::condition_variable changed_;
    std::vector<std::unique_ptr<Gauge>> gauges_;
    std::vector<Pending> pending_;
    bool stop_ = false;
    LineObserver observer_;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace quorix
