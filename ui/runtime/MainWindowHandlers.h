#pragma once

#include <cstdint>

#include "foundation/MessagePoster.h"

namespace quorix {

// The handlers of the main window's messages, one per message of the
// catalogue. The dispatcher has applied the guards before it calls one: the
// device number is valid for the current device set (where the message
// carries one) and the program is not closing.
class MainWindowHandlers {
  public:
    virtual ~MainWindowHandlers() = default;

    virtual void Msg_NewMw(const WindowMessage& m) = 0;
    virtual void Msg_ErrorMsg(const WindowMessage& m) = 0;  // LParam -1: a general error
    virtual void Msg_LedState(const WindowMessage& m) = 0;
    virtual void RefreshAnforderTime(const WindowMessage& m) = 0;
    virtual void RefreshTimerOnOff(const WindowMessage& m) = 0;
    virtual void RefreshFunkSym(const WindowMessage& m) = 0;
    virtual void FunkConnected(const WindowMessage& m) = 0;
    virtual void RefreshId(const WindowMessage& m) = 0;
    virtual void RefreshDeviceParams(const WindowMessage& m) = 0;
    virtual void Msg_SchrittZurueck(const WindowMessage& m) = 0;
    virtual void RefreshDeviceType(const WindowMessage& m) = 0;
    virtual void RefreshStateMsg(const WindowMessage& m) = 0;
    virtual void RefreshLblDest(const WindowMessage& m) = 0;
    virtual void HandleAntMessage(const WindowMessage& m) = 0;
    virtual void HandleFM2Message(const WindowMessage& m) = 0;
    virtual void HandleBlueDatMessage(const WindowMessage& m) = 0;
    virtual void HandleSteuteMessage(const WindowMessage& m) = 0;
    virtual void HandleSteuteError(const WindowMessage& m) = 0;
    // Applies its own timing rule, including while closing or rebuilding.
    virtual void Msg_WinKey(const WindowMessage& m) = 0;
    virtual void TrayIcon(const WindowMessage& m) = 0;
    virtual void TrayRestore(const WindowMessage& m) = 0;
};

}  // namespace quorix
