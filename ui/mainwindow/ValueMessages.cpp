#include "ui/mainwindow/ValueMessages.h"

#include <QLabel>

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/outputs/TextFileOutput.h"
#include "engine/settings/Translator.h"
#include "engine/valuetext/ValueScan.h"
#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"
#include "ui/mainwindow/MainLifecycle.h"
#include "ui/mainwindow/MainWindowPeers.h"
#include "ui/mainwindow/SignalPlayer.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/startup/MainWindowEngine.h"
#include "ui/widgets/LedLamp.h"

namespace quorix {
namespace {

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
constexpr int kErrMeasureEnd = 101;
// A value the keyboard or a box did not take: the row shows the device's
// error text (those targets post no error of their own).
constexpr int kErrValueNotTaken = kErrValueNotDelivered;

QColor ledColor(tLedState state) {
    return QColor::fromRgb(LedColorToRgb(LedStateColor[state]));
}

}  // namespace

void ValueMessages::Road::Enter() {
    if (depth_++ > 0) return;
    // Language block: MESSAGE
    wait_.emplace(WaitGate::main(), "~Ein Wert wird in die Tabelle geschrieben.", WaitGate::Holds::DeviceSet,
                  [&values = values_] { values.giveUpSpreadsheet(); });
}

void ValueMessages::Road::Leave() {
    if (--depth_ > 0) return;
    // The gate lets what waited for this go, in its order among the actions
    // put off meanwhile.
    wait_.reset();
}

void ValueMessages::Road::After(std::function<void()> work) {
    if (!wait_) {
        work();
        return;
    }
    WaitGate::main().hold(*wait_, std::move(work));
}

ValueMessages::ValueMessages(ValueWindow& window, Widgets widgets, MainWindowPeers& peers,
                             const MainLifecycle& lifecycle, MessagePoster& poster, SignalPlayer& sounds,
                             DiagLog& diag)
    : window_(window),
      w_(widgets),
      peers_(peers),
      lifecycle_(lifecycle),
      poster_(poster),
      sounds_(sounds),
      diag_(diag) {}

ValueMessages::~ValueMessages() {
    if (MainWindowEngine* d = peers_.engine()) {
        d->SetSpreadsheetRoad(nullptr);
        d->SetCycleEndedHandler(nullptr);
    }
    if (spreadsheetWait_) {
        spreadsheetWait_->setOnWaiting(nullptr);
    }
}

void ValueMessages::newValue(const WindowMessage& m) {
    arrived(m.lParam, false);
}

bool ValueMessages::waitsForRoad(int dev) const {
    MainWindowEngine* d = peers_.engine();
    if (!d || dev < 0 || dev >= d->Devices().Count()) return false;
    const tDevice& device = d->Devices().At(dev);
    return !device.IsGauge() || device.MwZielAppl == zaExcel;
}

void ValueMessages::arrived(int dev, bool held) {
    MainWindowEngine* d = peers_.engine();
    if (!d) return;
    if (road_.Taken() && waitsForRoad(dev)) {
        // Work further down this stack waits for the spreadsheet: this value
        // waits behind it (its answer stays queued) and keeps its place
        // among the values and actions that came meanwhile.
        const std::uint64_t generation = lifecycle_.dispatchState().generation;
        const tDevice& device = d->Devices().At(dev);
        ++held_;
        road_.After([this, alive = std::weak_ptr<int>(alive_), dev, generation,
                     section = device.IniBlockName(), name = device.DeviceName] {
            if (alive.expired()) return;
            // The set is delivered from before it is freed; where it was
            // freed all the same, the answer went with its device, and the
            // data module has said so (its log, the gauge's row in the new
            // set).
            if (lifecycle_.dispatchState().generation != generation) {
                diag_.AddDebug("Held value of " + (name.empty() ? section : name) +
                               " not delivered: its device set was built again");
                return;
            }
            arrived(dev, true);
        });
        return;
    }
    // During the start the answers are of no use yet; they are dropped so
    // they are not delivered late.
    if (window_.starting()) {
        for (int i = 0; i < 5; ++i) d->ClearLastMw(dev);
        return;
    }
    window_.firstValueArrived();
    if (held) {
        takeAnswer(dev);
        return;
    }

    // One message takes what is queued now: each later answer brings its own
    // message, and an engine that failed to take an answer off the queue
    // cannot hold the main thread here for ever.
    for (std::size_t budget = d->Devices().At(dev).LstAntworten.Size(); budget > 0; --budget) {
        const std::size_t heldBefore = held_;
        if (!takeAnswer(dev)) return;
        if (held_ != heldBefore && budget > 1) {
            // Values came while this one waited for the spreadsheet and
            // leave next: the rest of this gauge's answers follow them.
            poster_.post(WM_NEWMW, 0, dev, {}, lifecycle_.dispatchState().generation);
            return;
        }
    }
}

bool ValueMessages::takeAnswer(int dev) {
    MainWindowEngine* d = peers_.engine();
    // The set is looked up again each time: delivering may run nested
    // message handling.
    if (!d || dev >= d->Devices().Count()) return false;
    tDevice& device = d->Devices().At(dev);
    if (device.LstAntworten.Empty()) return false;
    d->ScanNewMwStr(dev);
    if (device.ActMesswertStr.empty()) {
        d->ClearLastMw(dev);
        return true;
    }
    if (peers_.dialogEdits(dev)) {
        d->ClearLastMw(dev);
        device.MesswertReady = true;
        diag_.AddDebug("MW verworfen wg. EditFenster: " + std::to_string(dev));
        return true;
    }
    showMainValue(device);
    peers_.deviceList().RefreshMwStr(dev);
    d->ClearLastMw(dev);
    diag_.AddDebug(std::to_string(dev) + ": MW SENDEN " + device.ActMesswertStr + " " +
                   std::to_string(device.ActMesswertParam));
    if (!device.CycleStopped) {
        // Spreadsheet work takes the engine's road: what arrives while it
        // waits is held there. The gauge's row says so while it waits.
        const int waitingBefore = valueWaiting_;
        if (device.MwZielAppl == zaExcel) valueWaiting_ = dev;
        const int result = d->SendNewMw(dev);
        valueWaiting_ = waitingBefore;
        // The set may have changed while the value waited.
        if (dev >= d->Devices().Count()) return false;
        afterDelivery(dev, d->Devices().At(dev), result);
    }
    peers_.deviceList().RefreshLblDest(dev);
    return true;
}

void ValueMessages::setSpreadsheetWait(SpreadsheetWaitPump& wait) {
    spreadsheetWait_ = &wait;
    wait.setOnWaiting([this](bool waiting) { showSpreadsheetWaiting(waiting); });
}

void ValueMessages::giveUpSpreadsheet() {
    if (spreadsheetWait_) spreadsheetWait_->giveUp();
}

void ValueMessages::showSpreadsheetWaiting(bool waiting) {
    if (waiting) {
        textBeforeWaiting_ = w_.device.text();
        // Language block: FrmQuorixMain
        const QString text = QString::fromStdString(
            peers_.translator().Translate("~Warte auf die Tabellenkalkulation …", "FrmQuorixMain"));
        w_.device.setText(text);
        w_.device.setToolTip(text);
        w_.device.show();
        waitingRow_ = valueWaiting_;
        if (waitingRow_ >= 0) peers_.deviceList().RefreshSpreadsheetWaiting(waitingRow_, true);
    } else {
        // What the value's delivery reports replaces this at once.
        w_.device.setText(textBeforeWaiting_);
        w_.device.setToolTip(QString());
        if (waitingRow_ >= 0) peers_.deviceList().RefreshSpreadsheetWaiting(waitingRow_, false);
        waitingRow_ = -1;
    }
}

void ValueMessages::afterDelivery(int dev, tDevice& device, int result) {
    if (result == kSendCycleFinishedNotWritten) {
        // The cycle ends, but the value is in no cell: the failure the
        // output reported stays on display, not a finished measurement.
        holdFailedDelivery(dev);
        cycleFinished(dev, device, false);
        return;
    }
    if (result < 0 || result == kSendNotDelivered) {
        if (result == kSendNotDelivered && (device.MwZielAppl == zaKeybd || device.MwZielAppl == zaBox))
            peers_.deviceList().RefreshErrorMsg(dev, kErrValueNotTaken);
        holdFailedDelivery(dev);
        return;
    }
    if (result == kSendDelivered || result == kSendCycleFinished) clearFailedDelivery(dev);
    // The spreadsheet and the text file report every value they took; the
    // keyboard and the box do not, so their row would keep what an earlier
    // target left there (a finished measuring cycle) though values arrive.
    // "no data" handed on is the failure of a request, not a value: the
    // row's state (a pulled gauge's port not open) stays.
    if (result == kSendDelivered && (device.MwZielAppl == zaKeybd || device.MwZielAppl == zaBox) &&
        device.ActMesswertStr != kAntwortNoData)
        peers_.deviceList().RefreshErrorMsg(dev, 0);
    if (result == kSendDelivered) {
        diag_.AddDebug(std::to_string(dev) + ": MW GESENDET");
        const SignalSounds sounds = peers_.engine()->Sounds();
        if (sounds.onValue) sounds_.play(sounds.valueWav);
        if (device.InterfaceType_ == itZorvUSB) device.AktAction.store(daNone);
    } else if (result == kSendCycleFinished) {
        cycleFinished(dev, device, true);
    }
}

void ValueMessages::cycleEnded(int dev, bool valueWritten) {
    MainWindowEngine* d = peers_.engine();
    if (!d || dev < 0 || dev >= d->Devices().Count()) return;
    if (!valueWritten) holdFailedDelivery(dev);
    cycleFinished(dev, d->Devices().At(dev), valueWritten);
}

void ValueMessages::cycleFinished(int dev, tDevice& device, bool valueWritten) {
    peers_.deviceList().TimerDeactivate(dev);
    // A value that found no free cell keeps the output's "not written" on
    // the row; the hint window still names the device as finished.
    if (valueWritten) device.SetErrorTxt(window_.measureEndText());
    window_.comeToFront();
    const std::uint64_t generation = lifecycle_.dispatchState().generation;
    poster_.post(WM_ERRORMSG, kErrMeasureEnd, dev, {}, generation);
    poster_.post(WM_ANFORDERTIME, 0, dev, {}, generation);
    const SignalSounds sounds = peers_.engine()->Sounds();
    if (sounds.onCycleEnd) sounds_.playCycleEnd(sounds.cycleEndWav);
}

std::vector<int>& ValueMessages::failedDeliveries() {
    // Device numbers name the devices of one set: a rebuilt set (a refresh,
    // a load, a delete, the resume) may give them to other devices.
    const std::uint64_t generation = lifecycle_.dispatchState().generation;
    if (generation != failedGeneration_) {
        failedGeneration_ = generation;
        failedDeliveries_.clear();
    }
    return failedDeliveries_;
}

void ValueMessages::holdFailedDelivery(int dev) {
    std::vector<int>& failed = failedDeliveries();
    std::erase(failed, dev);
    failed.push_back(dev);
    showFailedDelivery(dev);
}

void ValueMessages::showFailedDelivery(int dev) {
    w_.lamp.setColor(kRed);
    w_.lamp.setActive(true);
    MainWindowEngine* d = peers_.engine();
    if (!d || dev < 0 || dev >= d->Devices().Count()) return;
    const tDevice& device = d->Devices().At(dev);
    const std::string error = device.GetErrorTxt();
    QString text = QString::fromStdString(device.DeviceName);
    if (!error.empty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + QString::fromStdString(error);
    w_.device.setText(text);
    w_.device.setToolTip(text);
    w_.device.show();
}

void ValueMessages::clearFailedDelivery(int dev) {
    std::vector<int>& failed = failedDeliveries();
    const bool was = std::erase(failed, dev) > 0;
    if (!failed.empty()) {
        // Another gauge's value is still not delivered: it stays on display
        // until that gauge delivers.
        showFailedDelivery(failed.back());
        return;
    }
    if (!was) return;
    w_.lamp.setColor(kGreen);
    // The name of the delivered value's device is on display already.
    w_.device.setToolTip(QString());
}

void ValueMessages::showMainValue(const tDevice& device) {
    const QString name = QString::fromStdString(device.DeviceName);
    if (device.ActMesswertStr == "OFF") {
        // A released switch shows only over a switch state; a gauge value
        // on display stays.
        if (w_.value.text() == QStringLiteral("ON  ") || w_.value.text() == QStringLiteral("OFF ")) {
            w_.value.setText(QStringLiteral("OFF "));
            w_.device.setText(name);
        }
        return;
    }
    // The value text is UTF-8 already (see docs/valuetext.md): shown as it
    // stands, so an angle keeps its degree sign.
    w_.value.setText(QString::fromStdString(device.ActMesswertStr) + QLatin1Char(' '));
    w_.device.setText(name);
    // A value not yet delivered does not end a failure on display.
    if (device.ActMesswertStr != "no data" && failedDeliveries().empty()) w_.lamp.setColor(kGreen);
    w_.lamp.setActive(true);
    w_.value.repaint();
}

void ValueMessages::error(const WindowMessage& m) {
    if (m.wParam != 0) {
        w_.lamp.setColor(kRed);
        w_.lamp.setActive(true);
    }
    // A target that reports a value as not taken (also one that answers
    // after the value was handed on) holds the failure in this window.
    if (m.lParam >= 0 &&
        (m.wParam == kErrExcel || m.wParam == kErrTextFile || m.wParam == kErrValueNotDelivered))
        holdFailedDelivery(m.lParam);
    if (m.lParam < 0) {
        MainWindowEngine* d = peers_.engine();
        const std::string text = d ? d->GeneralErrorTxt() : std::string();
        diag_.AddLog("Error: " + text);
        peers_.messageBoxes().ShowMsgDlg(text);
        return;
    }
    peers_.deviceList().RefreshErrorMsg(m.lParam, m.wParam);
    if (m.wParam == kErrMeasureEnd) {
        peers_.notice().AddMsgDevice(m.lParam);
        window_.measureEndNoticeDue();
    }
}

void ValueMessages::ledState(const WindowMessage& m) {
    const int state = m.wParam & 0xFF;
    if (state > lsYELLOW_Flash) return;
    const auto led = static_cast<tLedState>(state);
    peers_.deviceList().RefreshLed(m.lParam, led);
    w_.lamp.show();
    // The lamp's return to lime (and a new request's yellow) leaves a failed
    // delivery on display; the row has its own lamp.
    if (!failedDeliveries().empty()) return;
    w_.lamp.setColor(ledColor(led));
    w_.lamp.setActive(true);
}

}  // namespace quorix
