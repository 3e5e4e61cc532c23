#include "ui/devicelist/RadioDeviceItems.h"

#include <QAction>

#include "engine/datamodule/TD.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "ui/devicelist/TFrmMainBig.h"

namespace quorix {

bool RadioDeviceItems::ButtonOn() const {
    if (buttonOn_) return buttonOn_();
    return DExists() && D().RfOpenSelected;
}

void RadioDeviceItems::SetButton(bool on) {
    if (setButton_)
        setButton_(on);
    else if (DExists())
        D().RfOpenSelected = on;
}

namespace {

bool createRadioDevice(TD& d, tInterfaceType_ kind) {
    switch (kind) {
        case itANT_:
            return d.CreateNewAntDevice();
        case itBlueDat:
            return d.CreateNewBlueDatDevice();
        case itFM2:
            return d.CreateNewFM2Device();
        case itBThCom:
            return d.CreateNewBThComDevice();
        default:
            return false;
    }
}

}  // namespace

void RadioDeviceItems::Add(tInterfaceType_ kind) {
    if (!DExists() || !D().Settings.IsSuperUser) return;
    // A station loader appends the station's links to the set: inside a
    // rebuild that would be the half-built one, and every link would get a
    // second device.
    if (w_.Rebuild().refuses(DeviceSetRebuild::Work::AddRadioDevice)) return;
    TD& d = D();
    w_.WithWatchWaiting([&] {
        if (!createRadioDevice(d, kind)) {
            FrmDiag().AddLog("New radio device not made: " + d.LastCreateError);
            // The operator is told why nothing was added (the receiver is
            // missing, every channel is taken), in the language of the program.
            if (MessageBoxes* boxes = w_.Boxes(); boxes && !d.LastCreateError.empty())
                boxes->ShowMsgDlg(d.LastCreateError);
            return;
        }
        const int added = d.LstDevices.Count() - 1;
        w_.ActualizeViewDevices();
        // Selected by its number: the rows follow ViewPos, the new one need
        // not be last.
        w_.SelectDevice(added);
        w_.EditDeviceClick();
    });
}

void RadioDeviceItems::AddSwitch(int address) {
    // A switch of the set was handed its telegram by the engine already.
    if (!DExists() || D().SteuteDeviceExists(address)) return;
    TD& d = D();
    // Any switch in radio range can send: a new row only while the settings
    // are unlocked, and never more than a station can use.
    const int switches = static_cast<int>(d.LstSteuteDevices.size());
    if (!d.Settings.IsSuperUser || switches >= kMaxNewSteuteSwitches) {
        FrmDiag().AddLog("Steute: switch " + std::to_string(address) + " not added (" +
                         (d.Settings.IsSuperUser ? "too many switches" : "settings locked") + ")");
        return;
    }
    // Heard inside a wait (the set half built, a value written): the row is
    // added once the wait has ended.
    if (w_.Rebuild().later(DeviceSetRebuild::Work::NewSwitch, [this, address] { AddSwitch(address); }))
        return;
    w_.WithWatchWaiting([&] {
        if (!d.CreateNewSteuteDevice(address)) return;
        const int added = d.LstDevices.Count() - 1;
        w_.ActualizeViewDevices();
        // Selected by its number: the rows are ordered by ViewPos, not by
        // number.
        w_.SelectDevice(added);
    });
}

void RadioDeviceItems::Delete(bool all) {
    if (!DExists() || !D().Settings.IsSuperUser) return;
    // A delete names its device by the number it has now: not while the set
    // is rebuilt (another delete's included).
    DeviceSetRebuild& rebuild = w_.Rebuild();
    if (rebuild.refuses(DeviceSetRebuild::Work::Delete)) return;
    TD& d = D();
    QAction* menuItem = all ? w_.Menu().MItAlleFunkLoeschen : w_.Menu().MItFunkLoeschen;
    const int selected = w_.SelectedDevice();
    if (!all && (selected < 0 || !TD::IsDeletableRadioKind(d.LstDevices.At(selected).InterfaceType_))) return;
    menuItem->setEnabled(false);
    w_.WithWatchWaiting([&] {
        int answer = msgbox::kIdNo;
        {
            // The question holds the device: a suspend meanwhile closes it (No).
            const auto held = rebuild.hold();
            // Language block: FrmMainBig
            if (MessageBoxes* boxes = w_.Boxes())
                answer =
                    boxes->MsgBox(0, "FrmMainBig", "~Löschen?", "", msgbox::kYesNo | msgbox::kIconQuestion);
        }
        if (answer != msgbox::kIdYes || !DExists()) {
            menuItem->setEnabled(true);
            return;
        }
        DeviceSetRebuild::Parts parts;
        parts.beforeClear = [&d, all, selected] {
            // Every worker stops before numbers change (RfDelete joins them too).
            d.StopAllDevices(true);
            if (all) {
                for (int i = d.LstDevices.Count() - 1; i >= 0; --i)
                    if (TD::IsDeletableRadioKind(d.LstDevices.At(i).InterfaceType_)) d.RfDelete(i);
            } else {
                d.RfDelete(selected);
            }
        };
        parts.afterStart = [this] { w_.ActualizeViewDevices(); };
        rebuild.rebuild(std::move(parts));
        w_.Menu().EnabMenuItems();
    });
}

}  // namespace quorix
