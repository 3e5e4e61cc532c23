#pragma once

namespace quorix {

// What start-up and shut-down call in the device list window. The defaults
// do nothing until the window itself is built in.
class DeviceListWindow {
  public:
    virtual ~DeviceListWindow() = default;

    // Enumerates the hardware and builds the device set and its rows.
    virtual void GetDevices() {}
    virtual void Show() {}
    virtual void SetDiagnoseMenuVisible(bool /*visible*/) {}
    // Connects (or disconnects) the selected ANT radio devices.
    virtual void RFsActivate(bool /*on*/, bool /*ask*/) {}
    // Stops the workers and frees the devices and their rows.
    virtual void ClearDevices(bool /*closing*/) {}
    virtual void SetHardwareWatch(bool /*on*/) {}
};

}  // namespace quorix
