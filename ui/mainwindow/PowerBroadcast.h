#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "ui/runtime/PowerSource.h"

namespace quorix {

class DeviceListWindow;
class DiagLog;
class StartupEngine;

// What the suspend and resume steps use of the main window.
class PowerHost {
  public:
    virtual ~PowerHost() = default;
    // None before the data module is made and after the program closed.
    virtual StartupEngine* powerEngine() = 0;
    virtual DeviceListWindow* powerDeviceList() = 0;
    // The radio and timer buttons, as the operator's click leaves them.
    virtual void BtnRf(bool on) = 0;
    virtual void BtnTimer(bool on) = 0;
    // A step failed: the operator is told ("Exception WMPowerBroadcast").
    virtual void showPowerException(const std::string& what) = 0;
};

// Tears the device set down before the machine sleeps and builds it again
// after it wakes, without Qt.
//
// Events are queued and run one after the other, never nested: the steps
// stop workers and so run pending events, and a resume delivered meanwhile
// must not rebuild the set while the sticks and transceivers of the suspend
// are still being freed. It runs once the suspend steps have ended. A
// suspend while the set is already torn down, or a resume without a suspend
// before it, changes nothing.
class PowerBroadcast {
  public:
    enum class State { Idle, Suspending, Suspended, Resuming };

    PowerBroadcast(PowerHost& host, DiagLog& diag);

    // The source whose sleep is held until the suspend steps are done; not
    // owned, may be none.
    void setSource(PowerSource* source) { source_ = source; }

    // One power event; runs it now, or after the event being handled.
    void WMPowerBroadcast(PowerEvent event);

    State state() const { return state_; }
    // A power event is being handled.
    bool PowerSema = false;
    // The suspend steps are running.
    bool SuspendRunning = false;

    // Events queued behind the running one beyond this are dropped (logged):
    // the source cannot flood the main thread.
    static constexpr std::size_t kMaxQueued = 8;

  private:
    void runOne(PowerEvent event);
    void suspendSteps(PowerEvent event);
    void resumeSteps(PowerEvent event);
    void suspendDone();

    PowerHost& host_;
    DiagLog& diag_;
    PowerSource* source_ = nullptr;
    State state_ = State::Idle;
    std::deque<PowerEvent> queue_;
    // The operator's radio choice before the suspend, so the radio gauges
    // connect again after the resume.
    bool rfWasSelected_ = false;
};

}  // namespace quorix
