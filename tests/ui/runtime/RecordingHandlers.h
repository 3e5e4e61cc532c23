/*
 * A test double for MainWindowHandlers. Every override passes its own name to note(), which
 * appends a Call with the message and whether it ran on the QCoreApplication's thread. Setting
 * throwIn to a handler's name makes that handler throw after it is recorded. This lets tests check
 * which handlers ran, in what order, on which thread, and what happens when one fails.
 */
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/runtime/MainWindowHandlers.h"

namespace quorix::test {

// Notes each handler call: its name, the message and whether it ran on the
// GUI thread. `throwIn` makes the named handler fail.
class RecordingHandlers final : public MainWindowHandlers {
  public:
    struct Call {
        std::string handler;
        WindowMessage message;
        bool onGuiThread;
    };
    // Calls in the order they were made, including any that threw.
    std::vector<Call> calls;
    // Left empty, no handler throws, since every name is non-empty.
    std::string throwIn;

    void Msg_NewMw(const WindowMessage& m) override { note("Msg_NewMw", m); }
    void Msg_ErrorMsg(const WindowMessage& m) override { note("Msg_ErrorMsg", m); }
    void Msg_LedState(const WindowMessage& m) override { note("Msg_LedState", m); }
    void RefreshAnforderTime(const WindowMessage& m) override { note("RefreshAnforderTime", m); }
    void RefreshTimerOnOff(const WindowMessage& m) override { note("RefreshTimerOnOff", m); }
    void RefreshFunkSym(const WindowMessage& m) override { note("RefreshFunkSym", m); }
    void FunkConnected(const WindowMessage& m) override { note("FunkConnected", m); }
    void RefreshId(const WindowMessage& m) override { note("RefreshId", m); }
    void RefreshDeviceParams(const WindowMessage& m) override { note("RefreshDeviceParams", m); }
    void Msg_SchrittZurueck(const WindowMessage& m) override { note("Msg_SchrittZurueck", m); }
    void RefreshDeviceType(const WindowMessage& m) override { note("RefreshDeviceType", m); }
    void RefreshStateMsg(const WindowMessage& m) override { note("RefreshStateMsg", m); }
    void RefreshLblDest(const WindowMessage& m) override { note("RefreshLblDest", m); }
    void HandleAntMessage(const WindowMessage& m) override { note("HandleAntMessage", m); }
    void HandleFM2Message(const WindowMessage& m) override { note("HandleFM2Message", m); }
    void HandleBlueDatMessage(const WindowMessage& m) override { note("HandleBlueDatMessage", m); }
    void HandleSteuteMessage(const WindowMessage& m) override { note("HandleSteuteMessage", m); }
    void HandleSteuteError(const WindowMessage& m) override { note("HandleSteuteError", m); }
    void Msg_WinKey(const WindowMessage& m) override { note("Msg_WinKey", m); }
    void TrayIcon(const WindowMessage& m) override { note("TrayIcon", m); }
    void TrayRestore(const WindowMessage& m) override { note("TrayRestore", m); }

  private:
    // The call is recorded before the throw, so a failing handler still appears in calls; a
    // QCoreApplication must exist, because its instance is dereferenced.
    void note(const char* name, const WindowMessage& m) {
        calls.push_back({name, m, QThread::currentThread() == QCoreApplication::instance()->thread()});
        if (throwIn == name) throw std::runtime_error("handler failed");
    }
};

}  // namespace quorix::test
