#pragma once

#include <chrono>
#include <cstdint>

#include "foundation/MainLoop.h"

namespace quorix {

class Clock;
class tDevice;
class tDeviceSet;
class tFairnessGate;

// The lock-step of gauges that request continuously on a timer: every 10 ms
// on the main thread it looks whether every such gauge has delivered its
// last value; only then are all of them released for their next request
// together, so each new request starts when the slowest has answered.
//
// Only gauges whose worker runs take part: an open gauge without a worker
// never delivers and would hold the others for good. And a request that
// ends without a delivered value (an error answer, an implausible value, a
// suppressed "no data") must not stall the step either: when the step has
// waited longer than its time-out (twice the longest answer wait of the
// gauges waited for, at least kMinTimeout), the gauges are released anyway
// and a log line names the ones that did not deliver.
//
// The check and the release run under the fairness gate's lock, the lock the
// worker takes when it starts a continuous request.
class tControlTimer {
  public:
    static constexpr std::chrono::milliseconds kInterval{10};
    static constexpr std::chrono::milliseconds kMinTimeout{2000};

    tControlTimer(tDeviceSet& devices, tFairnessGate& gate, MainLoop& loop, const Clock& clock);
    ~tControlTimer();
    tControlTimer(const tControlTimer&) = delete;
    tControlTimer& operator=(const tControlTimer&) = delete;

    // Switches the 10 ms timer on or off (the device set is built or
    // cleared). Main thread.
    void Start();
    void Stop();
    bool Enabled() const { return timer_ != 0; }

    // One look (the timer's tick). Public so that a test can step it.
    void Tick();

    // Whether a gauge takes part in the lock-step.
    static bool TakesPart(const tDevice& device);
    // Released steps, and those of them released by the time-out.
    std::uint64_t Releases() const { return releases_; }
    std::uint64_t TimedOutReleases() const { return timedOut_; }

  private:
    void release();

    tDeviceSet& devices_;
    tFairnessGate& gate_;
    MainLoop& loop_;
    const Clock& clock_;
    MainLoop::TimerId timer_ = 0;
    std::uint64_t stepStartMs_ = 0;
    std::uint64_t releases_ = 0;
    std::uint64_t timedOut_ = 0;
};

}  // namespace quorix
