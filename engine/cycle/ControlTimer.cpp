/*
 * Runs a lock-step for timer-requested devices. Each loop tick checks, under the fairness gate's
 * lock, that every device taking part has its value ready, and then releases all timer-bound
 * workers together. A step that waits longer than twice the longest answer wait, and at least
 * kMinTimeout, is released anyway and counted in timedOut_. When no device takes part, the timer
 * stops. Demand then posts a restart onto the loop, and the shared alive_ flag keeps that posted
 * restart from touching a destroyed object.
 */
#include "engine/cycle/ControlTimer.h"

#include <algorithm>
#include <string>

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/device/FairnessGate.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"

namespace quorix {

tControlTimer::tControlTimer(tDeviceSet& devices, tFairnessGate& gate, MainLoop& loop, const Clock& clock)
    : devices_(devices), gate_(gate), loop_(loop), clock_(clock) {}

tControlTimer::~tControlTimer() {
    *alive_ = false;
    Stop();
}

void tControlTimer::Start() {
    enabled_ = true;
    // wanted_ is set under the gate lock because Tick clears it under the same lock.
    gate_.Locked([this] { wanted_ = true; });
    startTimer();
}

void tControlTimer::Stop() {
    enabled_ = false;
    if (timer_ == 0) return;
    loop_.stopTimer(timer_);
    timer_ = 0;
}

void tControlTimer::startTimer() {
    // A repeated start does nothing while the timer runs; stepStartMs_ restarts the timeout count.
    if (!enabled_ || timer_ != 0) return;
    stepStartMs_ = clock_.nowMs();
    timer_ = loop_.startTimer(kInterval, [this] { Tick(); });
}

void tControlTimer::Demand() {
    // While wanted_ is true the timer runs or a restart is already posted, so only one restart is
    // queued until Tick clears it.
    if (wanted_) return;
    wanted_ = true;
    loop_.post([this, alive = alive_] {
        if (*alive) startTimer();
    });
}

bool tControlTimer::TakesPart(const tDevice& d) {
    return d.Binding(dfAnforder).Fkt == affTimerOrButton && d.TimerAnforderActive &&
           d.AnforderTicksTimer == 0 && d.MwZielAppl != zaNone && d.MwZielAppl != zaText &&
           d.ThreadRunning.load();
}

void tControlTimer::Tick() {
    bool idle = false;
    gate_.Locked([&] {
        bool ready = true;
        bool anyTakesPart = false;
        std::uint32_t longestWait = 0;
        std::string waiting;
        const int count = devices_.Count();
        for (int i = 0; i < count; ++i) {
            const tDevice& d = devices_.At(i);
            if (!TakesPart(d)) continue;
            anyTakesPart = true;
            if (d.MesswertReady) {
                FrmDiag().Add("T: " + std::to_string(i) + "=R");
                continue;
            }
            FrmDiag().Add("T: " + std::to_string(i) + "=N");
            ready = false;
            longestWait = std::max(longestWait, d.AntwortWaitTicks(true));
            waiting += (waiting.empty() ? "" : ",") + std::to_string(i);
        }
        const std::uint64_t now = clock_.nowMs();
        if (!ready) {
            const std::uint64_t timeout =
                std::max<std::uint64_t>(kMinTimeout.count(), std::uint64_t{longestWait} * 2);
            // The step start is kept, so later ticks measure the whole wait.
            if (now - stepStartMs_ <= timeout) return;
            FrmDiag().AddLog("Timer lock-step: no value from device " + waiting + " within " +
                             std::to_string(timeout) + " ms, released");
            ++timedOut_;
        }
        release();
        stepStartMs_ = now;
        if (!anyTakesPart) {
            // Nothing to step: released once more, the timer stops until
            // a worker asks for it.
            wanted_ = false;
            idle = true;
        }
    });
    // The timer is stopped outside the gate lock.
    if (idle && timer_ != 0) {
        loop_.stopTimer(timer_);
        timer_ = 0;
    }
}

void tControlTimer::release() {
    const int count = devices_.Count();
    for (int i = 0; i < count; ++i) {
        tDevice& d = devices_.At(i);
        if (d.Binding(dfAnforder).Fkt != affTimerOrButton) continue;
        // A worker asleep until its release is told.
        if (d.TimerTicksNullState.exchange(0) != 0) d.WorkerWake.Notify();
        // Clearing the flag makes the next step wait for a fresh value.
        d.MesswertReady = false;
    }
    ++releases_;
}

}  // namespace quorix
