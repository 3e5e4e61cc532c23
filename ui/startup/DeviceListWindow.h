#pragma once

#include <functional>

#include "engine/device/LedState.h"

namespace quorix {

// What start-up, shut-down and the main window's messages call in the device
// list window. The defaults do nothing until the window itself is built in.
class DeviceListWindow {
  public:
    virtual ~DeviceListWindow() = default;

    // Enumerates the hardware and builds the device set and its rows.
    virtual void GetDevices() {}
    virtual void Show() {}
    virtual bool IsVisible() const { return false; }
    // Brings a visible window back from minimised.
    virtual void Restore() {}
    virtual void SetDiagnoseMenuVisible(bool /*visible*/) {}
    // Connects (or disconnects) the selected ANT radio devices.
    virtual void RFsActivate(bool /*on*/, bool /*ask*/) {}
    // Stops the workers and frees the devices and their rows.
    virtual void ClearDevices(bool /*closing*/) {}
    virtual void SetHardwareWatch(bool /*on*/) {}
    // The hardware watch rebuilds the set once more at its next tick.
    virtual void SetDevicesChanged() {}
    // The suspend's steps begin to tear the set down: nothing builds it
    // again until RebuildAfterResume, also when one of the steps fails.
    virtual void Suspended() {}
    // After a resume: builds the set the suspend cleared, and starts it with
    // `start`, the hardware watch held off until it has.
    virtual void RebuildAfterResume(const std::function<void()>& start) {
        GetDevices();
        start();
    }

    // A device row shows what a message reported.
    virtual void RefreshMwStr(int /*device*/) {}
    virtual void RefreshLblDest(int /*device*/) {}
    virtual void RefreshErrorMsg(int /*device*/, int /*error*/) {}
    virtual void RefreshLed(int /*device*/, tLedState /*state*/) {}
    virtual void RefreshAnforderTime(int /*device*/) {}
    virtual void RefreshTimerOnOff(int /*device*/, bool /*on*/) {}
    virtual void RefreshFunkSym(int /*device*/, int /*state*/) {}
    virtual void RefreshId(int /*device*/) {}
    virtual void RefreshDeviceType(int /*device*/) {}
    virtual void RefreshStateMsg(int /*device*/, int /*state*/) {}
    // The device's value waits for the spreadsheet (true) or no longer.
    virtual void RefreshSpreadsheetWaiting(int /*device*/, bool /*waiting*/) {}
    virtual void HandleSteuteMessage(int /*event*/, int /*address*/) {}
    virtual void HandleSteuteError(int /*state*/) {}

    // Request timers and the measuring cycle.
    virtual void TimerDeactivate(int /*device*/) {}
    virtual void TimersActivate(bool /*on*/) {}
    virtual void MItResetZyklusClick() {}
    // The menu item that takes the last spreadsheet value back.
    virtual void SetSchrittZurueckEnabled(bool /*enabled*/) {}
};

}  // namespace quorix
