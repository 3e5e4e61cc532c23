// The device list window's wiring to the hardware watch: its ticks count
// the devices on the buses and rebuild the set when they changed; the USB
// lamp and count in the header.

#include <QLabel>

#include "engine/datamodule/TD.h"
#include "foundation/DiagLog.h"
#include "links/common/ThreadsSuspended.h"
#include "ui/devicelist/FlagGuard.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/devicelist/ui_TFrmMainBig.h"
#include "ui/widgets/LedLamp.h"

namespace quorix {

HardwareCounts TFrmMainBig::countsNow() const {
    HardwareCounts c;
    if (!DExists()) return c;
    TD& d = D();
    c.ft = d.FtDeviceCountNow();
    c.ant = d.AntStickCountNow();
    if (const auto lib = d.EliasBlueDatLib()) c.blueDat = lib->ReceiverCount();
    return c;
}

void TFrmMainBig::RefreshUSBCount() {
    if (!DExists()) return;
    TD& d = D();
    const int ant = d.AntUsbStickCount;
    const auto lib = d.EliasBlueDatLib();
    const int receivers = lib ? lib->ReceiverCount() : 0;
    const int fm2 = static_cast<int>(d.LstFM2Transceivers.size());
    const int steute = d.SteuteReceiverPresent() ? 1 : 0;
    const int n = d.KnownFTDeviceCount + ant + fm2 + receivers + steute;
    ui_->LblUSB->setText(QString::number(n));
    ui_->LblHdrUSB->setText(n == 1 ? ui_->LblTxtUSBDevice->text() : ui_->LblTxtUSBDevices->text());
    // Without a receiver, a running service that keeps it to itself is
    // named (as the data module names it when a radio device is added), in
    // one translated text: a fragment glued to a literal would leave the
    // rest in German.
    const QString mdm =
        receivers == 0 && d.MdmServiceRunning
            ? QStringLiteral(" (") + ui_->LblTxtMdmServiveRunning->text() + QStringLiteral(")")
            : QString();
    const QString hint = QStringLiteral("%1 FTDI\n%2 Tarvoplug\n%3 Wexelplug%4\n%5 FM2\n%6 Steute")
                             .arg(d.KnownFTDeviceCount)
                             .arg(ant)
                             .arg(receivers)
                             .arg(mdm)
                             .arg(fm2)
                             .arg(steute);
    for (QWidget* w : {static_cast<QWidget*>(ui_->LblUSB), static_cast<QWidget*>(ui_->LblHdrUSB)})
        w->setToolTip(hint);
}

void TFrmMainBig::SetHardwareWatch(bool on) {
    if (on) {
        // A blue-DAT receiver plugged in or pulled out makes no hot-plug
        // event here (its library keeps it to itself): the library's own
        // report brings the ticks that count it.
        if (DExists()) D().SetBlueDatReceiversChanged([this] { TimerSrchDevices.scanSoon(); });
        TimerSrchDevices.start();
    } else {
        TimerSrchDevices.stop();
    }
}

void TFrmMainBig::SetDevicesChanged() {
    watch_.setDevicesChanged();
    TimerSrchDevices.scanSoon();
}

void TFrmMainBig::BlinkUsbLamp() {
    if (!DExists()) return;
    // The USB lamp blinks once a second while the watch runs; it is dark
    // while the watch is switched off.
    const bool watching = !D().Flags.NoSrch && D().Settings.AutoRefresh;
    ui_->LedUSB->setActive(watching && !ui_->LedUSB->isActive());
}

void TFrmMainBig::TimerSrchDevicesTimer() {
    if (!DExists() || timerSrchSema_) return;
    // Not inside a wait (the set built or cleared, a value written, a
    // dialog open): each runs the main loop, and this tick may come then.
    // The ticks go on until one can look.
    if (rebuild_.waiting()) {
        TimerSrchDevices.scanSoon();
        return;
    }
    // Switched off: the buses are not counted at all.
    if (D().Flags.NoSrch || !D().Settings.AutoRefresh) return;
    FlagGuard sema(timerSrchSema_);
    WatchTickInput in;
    in.now = countsNow();
    in.noSrch = D().Flags.NoSrch;
    in.autoRefresh = D().Settings.AutoRefresh;
    in.threadsSuspended = ThreadsSuspended.load();
    in.doSrchDevices = DoSrchDevices;
    if (watch_.tick(in)) {
        rebuildFromWatch();
        return;
    }
    // A change that has to wait (a dialog is open), or a receiver count not
    // yet seen on four ticks in a row: the ticks go on until it is settled.
    if (watch_.devicesChanged() || watch_.blueDatTestCnt() > 0) TimerSrchDevices.scanSoon();
}

void TFrmMainBig::rebuildFromWatch() {
    FrmDiag().AddDebug("TimerSrchDevicesTimer");
    DeviceSetRebuild::Parts parts;
    // The radio links the operator has switched on are connected again.
    parts.beforeClear = [this] { D().RfOpenSelected = radio_.ButtonOn(); };
    parts.beforeStart = [this] {
        std::vector<std::string> lines;
        watch_.rebuilt(&lines);
        for (const std::string& line : lines) FrmDiag().AddDebug(line);
    };
    // The watch goes on (the next change rebuilds again) rather than
    // stopping for the rest of the run.
    parts.failed = [this] { watch_.rebuilt(); };
    rebuild_.rebuild(std::move(parts));
}

}  // namespace quorix
