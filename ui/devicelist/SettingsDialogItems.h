#pragma once

// The device list menu's settings dialogs: each opened while the hardware
// watch waits, and what the window redraws after it.

#include <functional>

namespace quorix {

class TFrmMainBig;

// The program's settings dialogs the menu opens. Their room is above this
// one; the program gives them (ui/app). An empty one leaves its item
// without effect.
struct DeviceListDialogs {
    // The settings lock: locks with a new code word or lifts the lock with
    // the code word or the master code word; the dialog checks the entry
    // and stores the new state itself. True when the lock state changed.
    std::function<bool()> ShowPW;
    // True: the station number changed.
    std::function<bool()> ShowEditMessplatz;
    std::function<bool()> ShowEditRF;
    std::function<void()> ShowEditCom;
    // True: OK (the rows' targets may have changed).
    std::function<bool()> ShowEditExcel;
    std::function<bool()> ShowEditKeyCode;
    std::function<bool()> ShowEditZusatzdaten;
    std::function<bool()> ShowEditSounds;
    std::function<bool()> ShowEditBox;
};

class SettingsDialogItems {
  public:
    explicit SettingsDialogItems(TFrmMainBig& window) : w_(window) {}
    SettingsDialogItems(const SettingsDialogItems&) = delete;
    SettingsDialogItems& operator=(const SettingsDialogItems&) = delete;

    void setDialogs(DeviceListDialogs dialogs) { dialogs_ = std::move(dialogs); }

    void Password();
    void StationNumber();
    void RadioSettings();
    void Com();
    void Excel();
    void KeyCode();
    void ExtraData();
    void Box();
    void Sounds();
    // A station load and the box settings would take the box ports from
    // under a connected client: refused with a message while a box is open.
    bool RefusedWhileABoxIsOpen();
    // True, and the operator is told, while a wait runs.
    bool refusedInsideAWait();

  private:
    // Opens a dialog that returns whether it changed something; false
    // without the dialog or a data module.
    bool show(const std::function<bool()>& dialog);

    TFrmMainBig& w_;
    DeviceListDialogs dialogs_;
};

}  // namespace quorix
