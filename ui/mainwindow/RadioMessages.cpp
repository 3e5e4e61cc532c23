/*
 * Routes the radio links' messages to the data module, the device list rows and the pairing
 * windows. In each handler, lParam is the device index and wParam the event or state code. While
 * the radio-connect window waits for a long press, a blue-DAT that switches on starts a wait kept
 * in blueDatConnectStartTick_. A configuration read ends that wait, and checkBlueDatConfigWait,
 * called by the control timer, closes the window once more than 5 s have passed.
 */
#include "ui/mainwindow/RadioMessages.h"

#include "engine/settings/Translator.h"
#include "foundation/DiagLog.h"
#include "ui/mainwindow/MainWindowPeers.h"
#include "ui/startup/DeviceListWindow.h"
#include "ui/startup/MainWindowEngine.h"

namespace quorix {
namespace {

// The wait is measured from the kBdOn that starts it, and the window is closed only once strictly
// more than this has passed.
constexpr std::uint64_t kBlueDatConfigWaitMs = 5000;

// The radio-connect window's modes.
constexpr int kWaitsForLongPress = 3;
constexpr int kWaitsForShortPress = 2;

// FM2 pairing steps.
enum Fm2Event { kFm2IdRead = 5, kFm2IdOccupied = 6, kFm2IdAccepted = 7, kFm2WrongId = 8, kFm2Timeout = 9 };

// blue-DAT events.
enum BlueDatEvent {
    kBdPaired = 3,
    kBdPairedWait = 4,
    kBdTimeout = 8,
    kBdOn = 10,
    kBdOff = 11,
    kBdConfigRead = 12,
    kBdGotoConfig = 13,
};

}  // namespace

RadioMessages::RadioMessages(MainWindowPeers& peers, DiagLog& diag, const Clock& clock,
                             std::function<void()> radioButtonOff)
    : peers_(peers), diag_(diag), clock_(clock), radioButtonOff_(std::move(radioButtonOff)) {}

void RadioMessages::funkSym(const WindowMessage& m) {
    // Only the low byte of wParam is the symbol state, so 0x0102 gives 2.
    peers_.deviceList().RefreshFunkSym(m.lParam, m.wParam & 0xFF);
    // When the data module reports every radio link off, the main window's radio button follows
    // through the callback.
    if (MainWindowEngine* d = peers_.engine(); d && d->CtrlAllFunksOff()) radioButtonOff_();
}

void RadioMessages::funkConnected(const WindowMessage& m) {
    peers_.deviceList().RefreshFunkSym(m.lParam, m.wParam & 0xFF);
    // The close is asked for only while a radio-connect window is shown (mode above 0), and it is
    // handed this device.
    if (peers_.dialogs().FunkConnectMode() > 0) peers_.dialogs().CtrlClose(m.lParam);
}

void RadioMessages::refreshId(const WindowMessage& m) {
    peers_.deviceList().RefreshId(m.lParam);
    // The list row is always refreshed, and the dialog only while it is open.
    if (peers_.dialogs().EditDeviceOpen()) peers_.dialogs().RefreshId(m.lParam);
}

void RadioMessages::refreshDeviceParams(const WindowMessage& m) {
    // Only the device settings dialog shows parameter data.
    if (peers_.dialogs().EditDeviceOpen()) peers_.dialogs().RefreshDeviceParams(m.lParam, m.wParam);
}

void RadioMessages::antMessage(const WindowMessage& m) {
    // Without the data module, the message is dropped.
    if (MainWindowEngine* d = peers_.engine()) d->HandleAntMessage(m.lParam, m.wParam);
}

void RadioMessages::fm2Message(const WindowMessage& m) {
    // The data module gets the message before any pairing step, whatever mode the window is in.
    if (MainWindowEngine* d = peers_.engine()) d->HandleFM2Message(m.lParam, m.wParam, m.payload);
    // The pairing steps concern only a radio-connect window that waits.
    if (peers_.dialogs().FunkConnectMode() > 0) fm2PairingStep(m.lParam, m.wParam);
}

// Id read or id occupied closes the window, and shows the name or the occupied note when the
// dialog edits this device. Accepted and wrong id set the dialog's send result and then close. A
// timeout shows its message before closing, and other codes do nothing.
void RadioMessages::fm2PairingStep(int dev, int event) {
    RadioDialogs& w = peers_.dialogs();
    switch (event) {
        case kFm2IdRead:
            w.CtrlClose(dev);
            if (peers_.dialogEdits(dev)) w.ShowDeviceName();
            break;
        case kFm2IdOccupied:
            w.CtrlClose(dev);
            if (peers_.dialogEdits(dev)) w.MsgIdOccupied();
            break;
        case kFm2IdAccepted:
        case kFm2WrongId:
            // Event 7 gives true and event 8 gives false.
            if (w.EditDeviceOpen()) w.SetSendRequestResult(event == kFm2IdAccepted);
            w.CtrlClose(dev);
            break;
        case kFm2Timeout:
            showTimeoutMessage();
            w.CtrlClose(dev);
            break;
        default:
            break;
    }
}

// Every blue-DAT message is logged and passed to the data module first, and then the switch picks
// the window step by wParam.
void RadioMessages::blueDatMessage(const WindowMessage& m) {
    const int dev = m.lParam;
    diag_.AddDebug("BD-Message: " + std::to_string(m.wParam));
    MainWindowEngine* d = peers_.engine();
    if (d) d->HandleBlueDatMessage(dev, m.wParam, m.payload);
    RadioDialogs& w = peers_.dialogs();
    switch (m.wParam) {
        case kBdPaired:
        case kBdPairedWait:
            blueDatPaired(dev, m.wParam);
            break;
        case kBdTimeout:
            // The info window loses one reference before the timeout message box appears.
            w.InfoRelease();
            showTimeoutMessage();
            if (w.FunkConnectMode() > 0) w.CtrlClose(dev);
            break;
        case kBdOn:
            if (d) d->SetBlueDatOn(dev, true);
            // Only the long-press mode starts the configuration wait, and the tick and device are
            // kept for checkBlueDatConfigWait.
            if (w.FunkConnectMode() == kWaitsForLongPress) {
                blueDatConnectStartTick_ = clock_.nowMs();
                blueDatConnectDeviceIdx_ = dev;
            }
            break;
        case kBdOff:
            if (d) d->SetBlueDatOn(dev, false);
            // Switching off closes only a window that waits for a short press.
            if (w.FunkConnectMode() == kWaitsForShortPress) w.CtrlClose(dev);
            break;
        case kBdConfigRead:
            blueDatConfigRead(dev);
            break;
        case kBdGotoConfig:
            // The info window is released only while the dialog is open, and the config command
            // goes to the dialog only when it edits this device.
            if (w.EditDeviceOpen()) {
                w.InfoRelease();
                if (peers_.dialogEdits(dev)) w.BlueDatCmdGotoConfig();
            }
            break;
        default:
            break;
    }
}

// Any shown connect window is closed for the device. Without the dialog open, nothing more
// happens. With it open, kBdPairedWait shows the wait text, and the name and serial number refresh
// when the dialog edits this device.
void RadioMessages::blueDatPaired(int dev, int event) {
    RadioDialogs& w = peers_.dialogs();
    if (w.FunkConnectMode() > 0) w.CtrlClose(dev);
    if (!w.EditDeviceOpen()) return;
    // Language block: FrmMainBig
    if (event == kBdPairedWait) w.InfoShow(peers_.translator().Translate("~Bitte warten.", "FrmMainBig"));
    if (peers_.dialogEdits(dev)) {
        w.ShowDeviceName();
        w.ShowConnectSerNr();
    }
}

void RadioMessages::blueDatConfigRead(int dev) {
    RadioDialogs& w = peers_.dialogs();
    // The awaited configuration has come, so the timed wait ends and checkBlueDatConfigWait will
    // not close the window later.
    blueDatConnectStartTick_.reset();
    if (w.FunkConnectMode() == kWaitsForLongPress) w.CtrlClose(dev);
    if (peers_.dialogEdits(dev)) {
        w.ShowDeviceName();
        w.ShowConnectSerNr();
        w.ShowRequestTimeout();
    }
}

void RadioMessages::checkBlueDatConfigWait() {
    // The window closes only when strictly more than 5000 ms have passed: after a start at 1000, a
    // tick at 6000 keeps waiting and a tick at 6001 closes.
    if (!blueDatConnectStartTick_ || clock_.nowMs() - *blueDatConnectStartTick_ <= kBlueDatConfigWaitMs)
        return;
    // The wait is cleared first, so the window is closed at most once per wait, and not at all if
    // its mode changed meanwhile.
    blueDatConnectStartTick_.reset();
    // The device is the one stored at kBdOn, not that of any later message.
    if (peers_.dialogs().FunkConnectMode() == kWaitsForLongPress)
        peers_.dialogs().CtrlClose(blueDatConnectDeviceIdx_);
}

void RadioMessages::steuteMessage(const WindowMessage& m) {
    // These two handlers pass wParam before lParam. The device list gets the message whether or
    // not the data module exists.
    if (MainWindowEngine* d = peers_.engine()) d->HandleSteuteMessage(m.wParam, m.lParam);
    peers_.deviceList().HandleSteuteMessage(m.wParam, m.lParam);
}

void RadioMessages::steuteError(const WindowMessage& m) {
    peers_.deviceList().HandleSteuteError(m.wParam);
}

void RadioMessages::showTimeoutMessage() {
    // Without the data module, the error text after the breaks is empty.
    MainWindowEngine* d = peers_.engine();
    // Two line breaks, each LF then CR, as the message texts hold them.
    // Language block: FrmMainBig
    peers_.messageBoxes().ShowMsgDlg(peers_.translator().Translate("~Timeout", "FrmMainBig") + "\n\r\n\r" +
                                     (d ? d->StrErrGeraetOff() : std::string()));
}

}  // namespace quorix
