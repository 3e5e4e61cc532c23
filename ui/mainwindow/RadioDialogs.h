#pragma once

#include <string>

namespace quorix {

// The windows that radio pairing involves, as the main window's messages
// reach them: the radio-connect window, the device settings dialog and the
// counted info window. The defaults stand for "none of them is shown" until
// those windows are built in.
class RadioDialogs {
  public:
    virtual ~RadioDialogs() = default;

    // Radio-connect window: 0 while none is shown, else the mode it was
    // opened in (1 pairing, 2 waiting for a short press of the transmitter
    // key, 3 waiting for a long press).
    virtual int FunkConnectMode() const { return 0; }
    // Closes the radio-connect window for the device.
    virtual void CtrlClose(int /*device*/) {}

    // Device settings dialog.
    virtual bool EditDeviceOpen() const { return false; }
    // The device the dialog edits; only while it is open.
    virtual int EditedDevice() const { return -1; }
    // The dialog's fields take the edited device's name, its transmitter id
    // and its request timeout again.
    virtual void ShowDeviceName() {}
    virtual void ShowConnectSerNr() {}
    virtual void ShowRequestTimeout() {}
    virtual void MsgIdOccupied() {}
    virtual void SetSendRequestResult(bool /*ok*/) {}
    virtual void BlueDatCmdGotoConfig() {}
    virtual void RefreshId(int /*device*/) {}
    virtual void RefreshDeviceParams(int /*device*/, int /*result*/) {}

    // The counted info window: shown with a text, or one reference less.
    virtual void InfoShow(const std::string& /*text*/) {}
    virtual void InfoRelease() {}
};

}  // namespace quorix
