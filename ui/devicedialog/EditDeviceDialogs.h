#pragma once

#include "ui/mainwindow/ConnectAndInfoWindows.h"

namespace quorix {

// The windows the main window's radio messages reach, with the device
// settings dialog built in: while a dialog is open the main window asks it
// which device it edits (and drops that device's values) and forwards the
// identity, parameter and radio messages to it (the radio-connect and info
// windows as without the dialog).
class EditDeviceDialogs final : public ConnectAndInfoWindows {
  public:
    using ConnectAndInfoWindows::ConnectAndInfoWindows;

    bool EditDeviceOpen() const override;
    int EditedDevice() const override;
    void ShowDeviceName() override;
    void ShowConnectSerNr() override;
    void ShowRequestTimeout() override;
    void MsgIdOccupied() override;
    void SetSendRequestResult(bool ok) override;
    void BlueDatCmdGotoConfig() override;
    void RefreshId(int device) override;
    void RefreshDeviceParams(int device, int result) override;
};

}  // namespace quorix
