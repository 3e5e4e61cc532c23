#pragma once

#include <functional>

#include "ui/mainwindow/RadioDialogs.h"

namespace quorix {

class InfoWindows;

// The windows the main window's radio messages reach, with the device
// settings dialog built in: while a dialog is open the main window asks it
// which device it edits (and drops that device's values) and forwards the
// identity, parameter and radio messages to it.
class EditDeviceDialogs final : public RadioDialogs {
  public:
    // The info window is asked for at each use (the main window makes it
    // once its language is known).
    explicit EditDeviceDialogs(std::function<InfoWindows&()> info) : info_(std::move(info)) {}

    int FunkConnectMode() const override;
    void CtrlClose(int device) override;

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

    void InfoShow(const std::string& text) override;
    void InfoRelease() override;

  private:
    std::function<InfoWindows&()> info_;
};

}  // namespace quorix
