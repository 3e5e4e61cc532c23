#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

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
//
// The 10 ms timer runs only while some gauge takes part: a tick that finds
// none releases once more (what every tick did without gauges) and stops the
// timer; a worker that starts a step's request while it is stopped asks for
// it again (Demand). So an idle station has no 10 ms tick on its main thread.
class tControlTimer {
  public:
    static constexpr std::chrono::milliseconds kInterval{10};
    static constexpr std::chrono::milliseconds kMinTimeout{2000};

    tControlTimer(tDeviceSet& devices, tFairnessGate& gate, MainLoop& loop, const Clock& clock);
    ~tControlTimer();
    tControlTimer(const tControlTimer&) = delete;
    tControlTimer& operator=(const tControlTimer&) = delete;

    // Switches the lock-step on or off (the device set is built or
    // cleared): on, the 10 ms timer runs while gauges take part. Main thread.
    void Start();
    void Stop();
    bool Enabled() const { return enabled_; }
    // Whether the 10 ms timer is running now.
    bool Running() const { return timer_ != 0; }
    // A worker starts a step's request: the timer is to run. Any thread,
    // called under the gate's lock (as the tick's check is, so a tick that
    // stops the timer and a request that needs it cannot miss each other).
    void Demand();

    // One look (the timer's tick). Public so that a test can step it.
    void Tick();

    // Whether a gauge takes part in the lock-step.
    static bool TakesPart(const tDevice& device);
    // Released steps, and those of them released by the time-out.
    std::uint64_t Releases() const { return releases_; }
    std::uint64_t TimedOutReleases() const { return timedOut_; }

  private:
    void release();
    void startTimer();

    tDeviceSet& devices_;
    tFairnessGate& gate_;
    MainLoop& loop_;
    const Clock& clock_;
    MainLoop::TimerId timer_ = 0;
    bool enabled_ = false;
    // The timer runs or its start is posted; changed under the gate's lock.
    bool wanted_ = false;
    // Posted starts look here first: the main loop may outlive this object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::uint64_t stepStartMs_ = 0;
    std::uint64_t releases_ = 0;
    std::uint64_t timedOut_ = 0;
};

}  // namespace quorix
