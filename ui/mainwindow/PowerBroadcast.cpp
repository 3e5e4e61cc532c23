#include "ui/mainwindow/PowerBroadcast.h"

#include <exception>

#include "foundation/DiagLog.h"
#include "ui/mainwindow/StandInEngine.h"
#include "ui/runtime/WaitGate.h"
#include "ui/startup/DeviceListWindow.h"
#include "ui/startup/MainWindowEngine.h"
#include "ui/startup/StartupEngine.h"

namespace quorix {
PowerBroadcast::PowerBroadcast(PowerHost& host, DiagLog& diag) : host_(host), diag_(diag) {}

void PowerBroadcast::WMPowerBroadcast(PowerEvent event) {
    const std::string name(PowerEventName(event));
    if (PowerSema) {
        // Delivered while another event's steps run (they run pending
        // events): it waits its turn.
        if (IsResume(event)) diag_.Add("A1");
        diag_.Add("1:" + name);
        if (queue_.size() >= kMaxQueued) {
            diag_.AddLog("Power event dropped: " + name);
            return;
        }
        queue_.push_back(event);
        return;
    }
    // A wait runs further down this stack (a rebuild, a value written, a
    // dialog or a question): the event runs once the outermost wait has
    // ended, never with the set half built or a device held under it. What
    // only waits for the operator is closed as Cancel first, so the steps
    // run before the machine sleeps.
    if (WaitGate::main().later(WaitGate::Action::Power, [this, event] { WMPowerBroadcast(event); })) {
        diag_.Add("0:" + name + " (after the wait)");
        return;
    }
    PowerSema = true;
    queue_.push_back(event);
    while (!queue_.empty()) {
        const PowerEvent next = queue_.front();
        queue_.pop_front();
        runOne(next);
    }
    PowerSema = false;
    SuspendRunning = false;
    diag_.Add("SuspendRunning FALSE");
}

void PowerBroadcast::runOne(PowerEvent event) {
    const std::string name(PowerEventName(event));
    if (!IsResume(event)) {
        if (state_ == State::Suspended) {
            diag_.Add("2:" + name + " (already suspended)");
            suspendDone();
            return;
        }
        suspendSteps(event);
        return;
    }
    if (state_ != State::Suspended) {
        diag_.Add("3:" + name + " (nothing suspended)");
        return;
    }
    resumeSteps(event);
}

void PowerBroadcast::suspendSteps(PowerEvent event) {
    diag_.Add("2:" + std::string(PowerEventName(event)));
    SuspendRunning = true;
    state_ = State::Suspending;
    DeviceListWindow* big = host_.powerDeviceList();
    DeviceListWindow& list = big ? *big : NoDeviceListWindow();
    // From here to the resume nothing builds the set again, whatever step
    // fails below: a rebuild queued behind the suspend would start devices
    // just before the machine sleeps, and the resume builds the set anyway.
    list.Suspended();
    try {
        StartupEngine* engine = host_.powerEngine();
        StartupEngine& d = engine ? *engine : NoStartupEngine();
        MainWindowEngine* values = d.ForMainWindow();

        diag_.AddLog("E1 SuspendRunning TRUE");
        rfWasSelected_ = values && values->RfOpenSelected();
        list.RFsActivate(false, false);
        host_.BtnRf(false);
        diag_.Add("E2");
        list.TimersActivate(false);
        host_.BtnTimer(false);
        d.SetThreadsSuspended(true);
        diag_.Add("E3");
        if (d.ZorvFxHookOk()) d.UnInstallZorvHook();
        diag_.Add("E4");
        diag_.Add("ANTS1: " + std::to_string(d.AntDeviceCount()));
        // Values measured before the suspend leave while their devices exist.
        WaitGate::main().deliverHeld();
        list.ClearDevices(true);
        diag_.Add("E5");
        d.FreeAllAntUsbSticks();
        diag_.Add("E6");
        d.FreeAllFM2Transceivers();
    } catch (...) {
        const std::string what = FailureText(std::current_exception());
        diag_.AddLog("Exception WMPowerBroadcast: " + what);
        host_.showPowerException(what);
    }
    diag_.AddLog("E7 SuspendRunning FALSE");
    SuspendRunning = false;
    // Also after a failed step: the resume must build the set again.
    state_ = State::Suspended;
    suspendDone();
}

void PowerBroadcast::resumeSteps(PowerEvent event) {
    diag_.Add("3:" + std::string(PowerEventName(event)));
    state_ = State::Resuming;
    StartupEngine* engine = host_.powerEngine();
    StartupEngine& d = engine ? *engine : NoStartupEngine();
    try {
        DeviceListWindow* big = host_.powerDeviceList();
        DeviceListWindow& list = big ? *big : NoDeviceListWindow();
        MainWindowEngine* values = d.ForMainWindow();

        diag_.Add("S1");
        d.InstallZorvHook();
        // Before the rebuild: it waits for the ANT sticks to report open,
        // which their workers do only while not suspended.
        d.SetThreadsSuspended(false);
        diag_.Add("S2");
        // Built and started as one step: the hardware watch waits for its
        // end (a cable pulled meanwhile is seen at the next tick).
        list.RebuildAfterResume([&] {
            diag_.Add("S3");
            if (values) values->SetRfOpenSelected(rfWasSelected_);
            d.StartAllDevices(true, d.RfAutoStart());
            host_.BtnRf(rfWasSelected_);
        });
        diag_.Add("S4");
        list.SetDevicesChanged();
    } catch (...) {
        const std::string what = FailureText(std::current_exception());
        diag_.AddLog("Exception WMPowerBroadcast: " + what);
        host_.showPowerException(what);
    }
    d.SetThreadsSuspended(false);
    state_ = State::Idle;
}

void PowerBroadcast::suspendDone() {
    if (source_) source_->suspendStepsDone();
}

}  // namespace quorix
