#pragma once

// A measuring station in one process for the benchmarks and the soak: gauges
// of the simulator on pseudo-terminals, the real data module with a worker
// per gauge, and a main thread that handles the workers' messages as the
// main window does (each new value scanned and delivered to its target: a
// text file per gauge, or the keyboard output into a recording key sink). The gauges are Bluetooth serial
// devices at COM 1 to N, the kind of serial device the set can hold any number of.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/KeyboardEmulation.h"
#include "platform/keyboard/KeySink.h"
#include "sim/gaugesim/GaugeSimulator.h"

namespace quorix::bench {

using SteadyTime = std::chrono::steady_clock::time_point;

// What one gauge's values did, as the main thread and the simulator saw them.
struct GaugeTally {
    std::uint64_t values = 0;    // delivered to the text file
    std::uint64_t reported = 0;  // a request that ended without a value ("no data", error)
    std::uint64_t failedDeliveries = 0;
    std::uint64_t answersSent = 0;  // value answers the gauge wrote (all its lines)
    std::uint64_t requestsTaken = 0;
    std::uint64_t errorMessages = 0;  // error messages the workers posted for the device
};

class StationRig {
  public:
    // `gauges` gauges, COM 1 to N, their values going to `target` (zaText or
    // zaKeybd); the folders go into a fresh temp folder.
    explicit StationRig(int gauges, tMwZielAppl target = zaText);
    ~StationRig();
    StationRig(const StationRig&) = delete;
    StationRig& operator=(const StationRig&) = delete;

    int gaugeCount() const { return static_cast<int>(gaugeOfDevice_.size()); }
    TD& data() { return *td_; }
    GaugeSimulator& sim() { return sim_; }

    // Every gauge requested by request key 1 (no timer).
    void bindToKey();
    // Every gauge requested by its own timer every `periodMs`.
    void startTimers(std::uint32_t periodMs);
    void stopTimers();
    void startWorkers();
    void stopWorkers();

    // The request key as the keyboard hook hands it to the data module.
    SteadyTime pressRequestKey();
    // A request made elsewhere (a box client) starts now: the next request
    // byte at each gauge is timed from here.
    void markRequest(SteadyTime at);
    // Runs the main thread (messages, timers) for `ms` or until `done`.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);
    // The main thread idle for `duration`, as the program's event loop is:
    // woken only by what is posted or a timer that runs.
    void pumpFor(std::chrono::milliseconds duration);

    // The gauge at device `dev` is pulled: its line and its link go away.
    void pull(int dev);
    // A gauge is plugged in again behind the same link (its COM number's
    // path, as a /dev/serial/by-id link is for a USB adapter); nothing is
    // reopened from outside.
    void plug(int dev);

    GaugeTally tally(int dev) const;
    std::uint64_t totalValues() const;
    // Answers the gauges wrote whose values are not in their files yet: the
    // main thread's backlog (and the answer a pull cut off, until the plug).
    std::uint64_t valuesWaiting() const;
    // The longest one value took to be written to its file (the main
    // thread's delivery, the disk's sync included).
    double slowestDeliveryMs() const;
    // Lines in the device's text file.
    std::size_t linesOnDisk(int dev) const;
    // Batches of key events the keyboard output injected.
    std::size_t keyBatches() const { return sink_.batches.load(); }
    std::string folder() const { return root_; }

    // Latency samples (microseconds), taken while `recording` is set.
    struct Samples {
        std::vector<double> answerToFile;  // last answer byte -> value line written
        std::vector<double> keyToRequest;  // request key -> first request byte at the gauge
        std::vector<double> mainThread;    // main thread's time to scan and deliver one value
    };
    void setRecording(bool on);
    Samples takeSamples();

  private:
    // Stands in for the display the keystrokes go to: every character has a
    // key, every batch is taken whole.
    struct RecordingSink final : KeySink {
        std::optional<KeyStroke> keyScan(char32_t ch) override {
            return KeyStroke{static_cast<std::uint16_t>(ch < 0x80 ? ch : '?'), 0, 0};
        }
        std::size_t send(std::span<const KeyInput> events) override {
            batches.fetch_add(1);
            return events.size();
        }
        std::atomic<std::size_t> batches{0};
    };
    struct LineState {
        std::deque<SteadyTime> answers;  // answers written, not yet delivered
        bool requestSeen = true;
    };

    void onLine(std::size_t gauge, GaugeSimulator::LineEvent event, SteadyTime at);
    void onNewValue(int dev);
    std::string textFile(int dev) const;
    // The stable path of a device's gauge: a link to the gauge's current pty.
    std::string lineLink(int dev) const;
    void pointLine(int dev, const std::string& slavePath);

    std::string root_;
    GaugeSimulator sim_;
    HeadlessMainLoop loop_;
    RecordingSink sink_;
    KeyboardEmulation keyboard_{[](std::chrono::milliseconds) {}};
    std::unique_ptr<MessagePoster> poster_;
    std::unique_ptr<TD> td_;
    std::vector<std::size_t> gaugeOfDevice_;  // current simulator gauge per device
    std::vector<int> deviceOfGauge_;  // per simulator gauge (a plugged one takes the pulled one's place)

    mutable std::mutex mutex_;  // below: shared with the simulator's thread
    std::vector<GaugeTally> tally_;
    std::vector<LineState> lines_;
    bool recording_ = false;
    SteadyTime keyAt_{};
    Samples samples_;
    double slowestDeliveryUs_ = 0;
};

// Resident set size of this process in kB (from /proc/self/status).
long RssKb();
// CPU seconds this process used so far.
double ProcessCpuSeconds();

// p50, p99 and max of samples (sorted in place).
struct Percentiles {
    double p50 = 0, p99 = 0, max = 0;
    std::size_t n = 0;
};
Percentiles Summarise(std::vector<double>& samples);

}  // namespace quorix::bench
