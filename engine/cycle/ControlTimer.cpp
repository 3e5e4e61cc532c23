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
    Stop();
}

void tControlTimer::Start() {
    if (timer_ != 0) return;
    stepStartMs_ = clock_.nowMs();
    timer_ = loop_.startTimer(kInterval, [this] { Tick(); });
}

void tControlTimer::Stop() {
    if (timer_ == 0) return;
    loop_.stopTimer(timer_);
    timer_ = 0;
}

bool tControlTimer::TakesPart(const tDevice& d) {
    return d.Binding(dfAnforder).Fkt == affTimerOrButton && d.TimerAnforderActive &&
           d.AnforderTicksTimer == 0 && d.MwZielAppl != zaNone && d.MwZielAppl != zaText &&
           d.ThreadRunning.load();
}

void tControlTimer::Tick() {
    gate_.Locked([this] {
        bool ready = true;
        std::uint32_t longestWait = 0;
        std::string waiting;
        const int count = devices_.Count();
        for (int i = 0; i < count; ++i) {
            const tDevice& d = devices_.At(i);
            if (!TakesPart(d)) continue;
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
            if (now - stepStartMs_ <= timeout) return;
            FrmDiag().AddLog("Timer lock-step: no value from device " + waiting + " within " +
                             std::to_string(timeout) + " ms, released");
            ++timedOut_;
        }
        release();
        stepStartMs_ = now;
    });
}

void tControlTimer::release() {
    const int count = devices_.Count();
    for (int i = 0; i < count; ++i) {
        tDevice& d = devices_.At(i);
        if (d.Binding(dfAnforder).Fkt != affTimerOrButton) continue;
        d.TimerTicksNullState = 0;
        d.MesswertReady = false;
    }
    ++releases_;
}

}  // namespace quorix
