#pragma once

#include <functional>

#include "ui/mainwindow/RequestKeyGate.h"
#include "ui/runtime/MainWindowHandlers.h"

namespace quorix {

class DiagLog;
class MainLifecycle;
class MainWindowPeers;
class RadioMessages;
class ValueMessages;

// The main window's posted messages, each handed to the part it serves:
// values, errors and lamp states to the value display, radio messages to
// the radio forwarding, row refreshes to the device list window, request
// keys through their timing rule to the data module, the tray's to the
// window.
class MainMessageHandlers final : public MainWindowHandlers {
  public:
    // What the messages do in the window itself.
    struct Window {
        std::function<void(bool possible)> showStepBack;
        std::function<void()> bringToFront;
    };
    MainMessageHandlers(Window window, MainWindowPeers& peers, ValueMessages& values, RadioMessages& radio,
                        const MainLifecycle& lifecycle, DiagLog& diag, const Clock& clock);

    void Msg_NewMw(const WindowMessage& m) override;
    void Msg_ErrorMsg(const WindowMessage& m) override;
    void Msg_LedState(const WindowMessage& m) override;
    void RefreshAnforderTime(const WindowMessage& m) override;
    void RefreshTimerOnOff(const WindowMessage& m) override;
    void RefreshFunkSym(const WindowMessage& m) override;
    void FunkConnected(const WindowMessage& m) override;
    void RefreshId(const WindowMessage& m) override;
    void RefreshDeviceParams(const WindowMessage& m) override;
    void Msg_SchrittZurueck(const WindowMessage& m) override;
    void RefreshDeviceType(const WindowMessage& m) override;
    void RefreshStateMsg(const WindowMessage& m) override;
    void RefreshLblDest(const WindowMessage& m) override;
    void HandleAntMessage(const WindowMessage& m) override;
    void HandleFM2Message(const WindowMessage& m) override;
    void HandleBlueDatMessage(const WindowMessage& m) override;
    void HandleSteuteMessage(const WindowMessage& m) override;
    void HandleSteuteError(const WindowMessage& m) override;
    void Msg_WinKey(const WindowMessage& m) override;
    void TrayIcon(const WindowMessage& m) override;
    void TrayRestore(const WindowMessage& m) override;

  private:
    // A message the data module is not there for yet: noted in the detail
    // lines.
    bool engineMissing(const char* handler, const WindowMessage& m);

    Window window_;
    MainWindowPeers& peers_;
    ValueMessages& values_;
    RadioMessages& radio_;
    const MainLifecycle& lifecycle_;
    DiagLog& diag_;
    RequestKeyGate keyGate_;
};

}  // namespace quorix
