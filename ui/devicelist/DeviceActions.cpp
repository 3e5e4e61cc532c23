#include "ui/devicelist/DeviceActions.h"

#include <QLabel>
#include <QPushButton>
#include <chrono>

#include "engine/datamodule/TD.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "links/ant/AntDevice.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/fm2/FM2Device.h"
#include "ui/devicelist/FlagGuard.h"
#include "ui/devicelist/RowButtons.h"
#include "ui/devicelist/RowPictures.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/widgets/ControlClones.h"

namespace quorix {

void DeviceActions::FunctionButton(QPushButton& button) {
    // The row the button sits on now, and that row's device now: rows move
    // and are rebound, so nothing of them is kept from when it was made.
    tPnlViewDevice* r = nullptr;
    for (auto& candidate : w_.LstViewDevices())
        if (button.parentWidget() && button.parentWidget()->parentWidget() == candidate->Panel)
            r = candidate.get();
    if (!r || !TFrmMainBig::ValidDevice(r->LstDeviceIndex)) return;
    tDevice& dev = D().LstDevices.At(r->LstDeviceIndex);
    const int tag = Tag(button);
    if (tag == kTagMaxMin) {
        dev.LastMaxMinAction = NextMaxMinAction(dev.LastMaxMinAction, Is3485BR(dev.DeviceType.Get()));
        dev.NextAction = dev.LastMaxMinAction;
    } else if (tag == kTagSkip) {
        // An empty value skips the target position.
        D().SkipValue(r->LstDeviceIndex);
    } else {
        dev.NextAction = static_cast<tDeviceAction>(tag);
    }
}

void DeviceActions::TimerClick(int viewDeviceIndex) {
    tPnlViewDevice* r = w_.Row(viewDeviceIndex);
    if (!r) return;
    if (!TFrmMainBig::ValidDevice(r->LstDeviceIndex)) {
        SetTag(*r->ImgTimer, 0);
        r->ImgTimer->setPixmap(TimerPixmap(false));
        return;
    }
    tDevice& dev = D().LstDevices.At(r->LstDeviceIndex);
    // A gauge that does not answer gets no timer.
    if (Tag(*r->ImgTimer) != 0 || !RowDeviceConnected(dev)) {
        SetTag(*r->ImgTimer, 0);
        StopTimer(dev);
        FrmDiag().AddDebug(std::to_string(r->LstDeviceIndex) + ": Timer deaktiviert (BUTTON)");
    } else {
        SetTag(*r->ImgTimer, 1);
        StartTimer(dev, D().DeviceClock().nowMs());
    }
    r->ImgTimer->setPixmap(TimerPixmap(Tag(*r->ImgTimer) != 0));
    r->LblTime->setText(QString::fromStdString(D().TicksToTimeString(dev.AnforderTicksTimer)));
}

void DeviceActions::TimerDeactivate(int device) {
    tPnlViewDevice* r = w_.RowOfDevice(device);
    if (!r) return;
    const tDevice& dev = D().LstDevices.At(device);
    if (dev.Binding(dfAnforder).Fkt == affTimerOrButton && dev.TimerAnforderActive.load()) {
        SetTag(*r->ImgTimer, 1);
        TimerClick(r->LstIndex);
    }
}

void DeviceActions::TimersActivate(bool on) {
    if (!DExists()) return;
    FrmDiag().AddDebug(on ? "Timers aktiviert" : "Timers deaktiviert");
    TD& d = D();
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        tDevice& dev = d.LstDevices.At(i);
        if (!dev.IsGauge() || dev.Binding(dfAnforder).Fkt != affTimerOrButton ||
            dev.Binding(dfStartStop).Fkt != affTimerOrButton)
            continue;
        // A radio gauge's timer runs only while its link can carry a request.
        bool ready = true;
        if (dev.InterfaceType_ == itANT_) ready = RowDeviceConnected(dev);
        if (dev.InterfaceType_ == itFM2)
            ready = dev.FM2Device != nullptr && dev.FM2Device->IsConnected.load();
        if (dev.InterfaceType_ == itBlueDat)
            ready = dev.BlueDatDevice != nullptr && dev.BlueDatDevice->IsConnected.load();
        const bool run = on && ready;
        if (run)
            StartTimer(dev, d.DeviceClock().nowMs());
        else
            StopTimer(dev);
        w_.RefreshTimerOnOff(i, run);
    }
}

void DeviceActions::EditDevice() {
    if (!DExists() || !D().Settings.IsSuperUser || !showEditDevice_) return;
    // Asked first: a dialog already open is a wait of its own, and the
    // operator is told why no second one opens.
    if (w_.Rebuild().refuses(DeviceSetRebuild::Work::EditDevice) || editing_) return;
    // Both flags come back whatever the dialog does, so neither the watch
    // nor the next dialog stays blocked after a failure.
    const FlagGuard editing(editing_);
    const FlagGuard noWatch(w_.DoSrchDevices, false);
    // The dialog edits the device in place: a suspend or rebuild meanwhile
    // closes it as Cancel and waits until it has gone.
    const auto held = w_.Rebuild().hold();
    tPnlViewDevice* r = w_.Row(w_.SelectedViewDevice);
    if (!r || !TFrmMainBig::ValidDevice(r->LstDeviceIndex)) return;
    const int device = r->LstDeviceIndex;
    TimerDeactivate(device);
    TD& d = D();
    const std::string description = d.LstDevices.At(device).DeviceDescription;
    const int comPort = d.LstDevices.At(device).Link ? d.LstDevices.At(device).Link->PortNumber() : 0;
    showEditDevice_(device);
    // The dialog may have rebuilt nothing, but the row may have moved.
    if (!TFrmMainBig::ValidDevice(device)) return;
    if (tPnlViewDevice* again = w_.RowOfDevice(device)) w_.RefreshViewDevice(again->LstIndex);
    d.ActivateZorvHookTasten();
    tDevice& dev = d.LstDevices.At(device);
    const tInterfaceType_ kind = dev.InterfaceType_;
    const bool descriptionChanged = dev.DeviceDescription != description;
    const bool portChanged = dev.Link && dev.Link->PortNumber() != comPort;
    const bool reopen =
        ((kind == itRS232 || kind == itANT_ || kind == itFM2 || kind == itBlueDat) && descriptionChanged) ||
        (kind == itBThCom && (descriptionChanged || portChanged));
    if (reopen) {
        d.StopThread(device);
        DeviceClose(dev, false, d.LinkEnv());
        DeviceOpen(dev, d.Messplatz(), false, d.LinkEnv());
        d.StartThread(device);
    }
    // Gauges bound to a renamed switch show its new name.
    if (dev.DeviceDescr && dev.DeviceDescr->Data.DeviceClass == dcSchalter)
        for (const auto& each : w_.LstViewDevices()) w_.RefreshAnforderTxt(each->LstIndex);
    d.CtrlState(device);
}

void DeviceActions::RFsActivate(bool on, bool manual) {
    if (!DExists()) return;
    TD& d = D();
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        tDevice& dev = d.LstDevices.At(i);
        if (dev.InterfaceType_ != itANT_) continue;
        if (!on) {
            d.StopThread(i);
            DeviceClose(dev, manual, d.LinkEnv());
        } else if (dev.AntDevice_ != nullptr && dev.AntDevice_->OpenSelected) {
            DeviceOpen(dev, d.Messplatz(), false, d.LinkEnv());
            d.StartThread(i);
            // The stick takes one channel at a time.
            if (d.LinkEnv().Loop) d.LinkEnv().Loop->pumpFor(std::chrono::milliseconds(50));
        }
    }
}

void DeviceActions::RadioSymbolClick(int viewDeviceIndex) {
    tPnlViewDevice* r = w_.Row(viewDeviceIndex);
    if (!r || !TFrmMainBig::ValidDevice(r->LstDeviceIndex)) return;
    TD& d = D();
    const int device = r->LstDeviceIndex;
    tDevice& dev = d.LstDevices.At(device);
    if (!RowDeviceActive(dev, w_.RowContextNow())) {
        w_.PnlViewSelect(viewDeviceIndex);
        EditDevice();
        return;
    }
    // Opening or closing a link inside a wait would pull it from under the
    // wait's own work.
    if (w_.Rebuild().refuses(DeviceSetRebuild::Work::EditDevice)) return;
    // The waits below run the main loop: no rebuild frees the device then.
    const auto held = w_.Rebuild().holdForClick();
    const auto show = [&](int tag, IntfPicture picture) {
        r->IntfTag = tag;
        SetTag(*r->ImgIntfType, tag);
        r->ImgIntfType->setPixmap(IntfPixmap(picture));
    };
    if (dev.InterfaceType_ == itANT_) {
        if (dev.IsOpen.load()) {
            show(kRfTagUp, IntfPicture::RfUp);
            d.StopThread(device);
            DeviceClose(dev, true, d.LinkEnv());
        } else {
            show(kRfTagOff, IntfPicture::RfBlink);
            DeviceOpen(dev, d.Messplatz(), false, d.LinkEnv());
            d.StartThread(device);
        }
    } else if (dev.InterfaceType_ == itBlueDat && dev.IsOpen.load()) {
        show(kRfTagUp, IntfPicture::RfUp);
        d.StopThread(device);
        dev.BlueDatDevice->ShutDown();
        DeviceClose(dev, true, d.LinkEnv());
        // An unplugged receiver never becomes idle: the wait has a bound.
        if (const auto lib = d.EliasBlueDatLib(); lib && d.LinkEnv().Loop)
            d.LinkEnv().Loop->pumpUntil(
                [&, loop = d.LinkEnv().Loop] { return lib->IsNoAction() || loop->givingUp(); },
                std::chrono::milliseconds(2000));
        dev.BlueDatDevice->ClearId();
    } else {
        w_.PnlViewSelect(viewDeviceIndex);
    }
}

void DeviceActions::Request() {
    tPnlViewDevice* r = w_.Row(w_.SelectedViewDevice);
    if (!r || !TFrmMainBig::ValidDevice(r->LstDeviceIndex)) return;
    tDevice& dev = D().LstDevices.At(r->LstDeviceIndex);
    dev.NextAction = daAnforder1;
    dev.CycleStopped = false;
}

}  // namespace quorix
