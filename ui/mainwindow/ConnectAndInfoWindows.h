#pragma once

#include <functional>
#include <string>

#include "ui/mainwindow/RadioDialogs.h"

namespace quorix {

class InfoWindows;

// The program's radio-connect window and counted info window as the main
// window's radio messages reach them. Without the device settings dialog
// built in this is all of the radio dialogs; with it, the dialog's
// forwarding is added on top (the device settings room).
class ConnectAndInfoWindows : public RadioDialogs {
  public:
    // The info window is asked for at each use (the main window makes it
    // once its language is known).
    explicit ConnectAndInfoWindows(std::function<InfoWindows&()> info) : info_(std::move(info)) {}

    int FunkConnectMode() const override;
    void CtrlClose(int device) override;
    void InfoShow(const std::string& text) override;
    void InfoRelease() override;

  private:
    std::function<InfoWindows&()> info_;
};

}  // namespace quorix
