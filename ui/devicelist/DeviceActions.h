#pragma once

// What the device list does to one device: its row's function buttons,
// request timer and radio symbol, the request item, the device settings
// dialog, and the radio links and timers switched for all devices.

#include <functional>

class QPushButton;

namespace quorix {

class TFrmMainBig;

class DeviceActions {
  public:
    explicit DeviceActions(TFrmMainBig& window) : w_(window) {}
    DeviceActions(const DeviceActions&) = delete;
    DeviceActions& operator=(const DeviceActions&) = delete;

    // The device settings dialog (its room is above this one).
    void setShowEditDevice(std::function<void(int device)> show) { showEditDevice_ = std::move(show); }

    // A function button of a row pressed.
    void FunctionButton(QPushButton& button);
    // The row's timer image clicked: the request timer on or off.
    void TimerClick(int viewDeviceIndex);
    void TimerDeactivate(int device);
    void TimersActivate(bool on);
    // The radio symbol of an ANT, FM2 or blue-DAT row clicked: the radio
    // link on or off (an inactive device: its settings dialog).
    void RadioSymbolClick(int viewDeviceIndex);
    // Connects (or disconnects) the ANT devices selected to be open.
    void RFsActivate(bool on, bool manual);
    // A value requested of the selected row's device.
    void Request();
    // The selected row's device settings dialog (menu, double-click, Enter):
    // only while the settings are unlocked and no such dialog is open.
    void EditDevice();
    bool Editing() const { return editing_; }

  private:
    TFrmMainBig& w_;
    std::function<void(int)> showEditDevice_;
    bool editing_ = false;
};

}  // namespace quorix
