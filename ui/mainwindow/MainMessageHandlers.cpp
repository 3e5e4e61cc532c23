/*
 * Routes each posted message of the main window to the object that handles it. Values, errors and
 * lamp states go to ValueMessages, radio messages to RadioMessages, and row refreshes to the
 * device list window of the moment. Request keys pass through a RequestKeyGate to the data module,
 * and tray messages go to the window callbacks. The data module is looked up through
 * MainWindowPeers at each message rather than stored. So a message that comes before it is made,
 * or after close has reset it, finds none, and the handlers that check note this with
 * engineMissing.
 */
#include "ui/mainwindow/MainMessageHandlers.h"

#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"
#include "ui/mainwindow/MainLifecycle.h"
#include "ui/mainwindow/MainWindowPeers.h"
#include "ui/mainwindow/RadioMessages.h"
#include "ui/mainwindow/ValueMessages.h"
#include "ui/startup/MainWindowEngine.h"

namespace quorix {

// The key gate is built on the clock it judges request keys by; the window callbacks are moved in
// and called by the step-back and tray handlers.
MainMessageHandlers::MainMessageHandlers(Window window, MainWindowPeers& peers, ValueMessages& values,
                                         RadioMessages& radio, const MainLifecycle& lifecycle, DiagLog& diag,
                                         const Clock& clock)
    : window_(std::move(window)),
      peers_(peers),
      values_(values),
      radio_(radio),
      lifecycle_(lifecycle),
      diag_(diag),
      keyGate_(clock) {}

// Returns true when there is no data module, after writing the handler's name and both message
// parameters to the detail lines; callers then skip their work.
bool MainMessageHandlers::engineMissing(const char* handler, const WindowMessage& m) {
    if (peers_.engine()) return false;
    diag_.AddDetail(std::string(handler) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam));
    return true;
}

// ---- Values, errors and lamps ---------------------------------------------

void MainMessageHandlers::Msg_NewMw(const WindowMessage& m) {
    if (!engineMissing("Msg_NewMw", m)) values_.newValue(m);
}

void MainMessageHandlers::Msg_ErrorMsg(const WindowMessage& m) {
    values_.error(m);
}

void MainMessageHandlers::Msg_LedState(const WindowMessage& m) {
    values_.ledState(m);
}

void MainMessageHandlers::Msg_SchrittZurueck(const WindowMessage& m) {
    // A nonzero lParam means a step back is possible; the window's control and the device list are
    // switched together so they never disagree.
    const bool possible = m.lParam != 0;
    window_.showStepBack(possible);
    peers_.deviceList().SetSchrittZurueckEnabled(possible);
    // A step back moved the walks of the gauges it took back: their rows
    // name the cell the next value goes to again.
    if (!possible)
        if (MainWindowEngine* d = peers_.engine())
            for (int i = 0; i < d->Devices().Count(); ++i) peers_.deviceList().RefreshLblDest(i);
}

// ---- Rows of the device list window ------------------------------------------

void MainMessageHandlers::RefreshAnforderTime(const WindowMessage& m) {
    peers_.deviceList().RefreshAnforderTime(m.lParam);
}

void MainMessageHandlers::RefreshTimerOnOff(const WindowMessage& m) {
    // lParam names the row; wParam 1 means the timer is on, and every other value means off.
    peers_.deviceList().RefreshTimerOnOff(m.lParam, m.wParam == 1);
}

void MainMessageHandlers::RefreshDeviceType(const WindowMessage& m) {
    peers_.deviceList().RefreshDeviceType(m.lParam);
}

void MainMessageHandlers::RefreshStateMsg(const WindowMessage& m) {
    // lParam names the row and wParam carries the state passed on to it.
    peers_.deviceList().RefreshStateMsg(m.lParam, m.wParam);
}

void MainMessageHandlers::RefreshLblDest(const WindowMessage& m) {
    peers_.deviceList().RefreshLblDest(m.lParam);
}

// ---- Radio links ------------------------------------------------------------

void MainMessageHandlers::RefreshFunkSym(const WindowMessage& m) {
    radio_.funkSym(m);
}

void MainMessageHandlers::FunkConnected(const WindowMessage& m) {
    radio_.funkConnected(m);
}

void MainMessageHandlers::RefreshId(const WindowMessage& m) {
    radio_.refreshId(m);
}

void MainMessageHandlers::RefreshDeviceParams(const WindowMessage& m) {
    radio_.refreshDeviceParams(m);
}

void MainMessageHandlers::HandleAntMessage(const WindowMessage& m) {
    if (!engineMissing("HandleAntMessage", m)) radio_.antMessage(m);
}

void MainMessageHandlers::HandleFM2Message(const WindowMessage& m) {
    // Here the missing data module is only noted: the FM2 message still reaches the radio
    // forwarding either way.
    engineMissing("HandleFM2Message", m);
    radio_.fm2Message(m);
}

void MainMessageHandlers::HandleBlueDatMessage(const WindowMessage& m) {
    radio_.blueDatMessage(m);
}

void MainMessageHandlers::HandleSteuteMessage(const WindowMessage& m) {
    radio_.steuteMessage(m);
}

void MainMessageHandlers::HandleSteuteError(const WindowMessage& m) {
    radio_.steuteError(m);
}

// ---- Request keys and the tray ---------------------------------------------

void MainMessageHandlers::Msg_WinKey(const WindowMessage& m) {
    const DispatchState s = lifecycle_.dispatchState();
    // The gate is told whether the program is closing or every device is stopped. An Ignored
    // verdict drops the key without a log line, any other verdict is logged, and only HandedOn
    // passes the key on.
    const KeyVerdict verdict = keyGate_.onKey(s.closing || s.allStopped);
    if (verdict == KeyVerdict::Ignored) return;
    diag_.AddDebug("Msg_WINKEY " + std::to_string(m.wParam));
    if (verdict != KeyVerdict::HandedOn) return;
    // Only the low 16 bits of wParam are the key; with no data module the key is dropped after
    // being logged.
    if (MainWindowEngine* d = peers_.engine())
        d->KeyboardAnforderung(static_cast<std::uint16_t>(m.wParam & 0xFFFF));
}

void MainMessageHandlers::TrayIcon(const WindowMessage& m) {
    // Only a left button press brings the window back; MainTray posts exactly this lParam when its
    // icon is clicked.
    if (m.lParam == WM_LBUTTONDOWN) window_.bringToFront();
}

void MainMessageHandlers::TrayRestore(const WindowMessage&) {
    window_.bringToFront();
}

}  // namespace quorix
