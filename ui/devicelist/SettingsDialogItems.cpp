#include "ui/devicelist/SettingsDialogItems.h"

#include "engine/datamodule/TD.h"
#include "foundation/MessageBoxes.h"
#include "platform/serial/ComPortMap.h"
#include "ui/devicelist/TFrmMainBig.h"

namespace quorix {

bool SettingsDialogItems::show(const std::function<bool()>& dialog) {
    if (!dialog || !DExists() || refusedInsideAWait()) return false;
    return w_.WithWatchWaiting(dialog);
}

bool SettingsDialogItems::refusedInsideAWait() {
    // A dialog opened inside a wait (a rebuild, a value written) would hold
    // that wait until it is closed, with the hardware watch off, and its OK
    // would act on a half-built set.
    return w_.Rebuild().refuses(DeviceSetRebuild::Work::OpenDialog);
}

void SettingsDialogItems::Password() {
    // The dialog checks the entry against the stored hash and stores the new
    // state; a cancel or a wrong word changes nothing.
    if (show(dialogs_.ShowPW)) w_.Menu().EnabMenuItems();
}

void SettingsDialogItems::StationNumber() {
    if (!show(dialogs_.ShowEditMessplatz)) return;
    // The gauges are paired to the old station number.
    w_.RFsActivate(false, true);
    D().CtrlAllFunkStates();
    w_.RefreshValidRows();
}

void SettingsDialogItems::RadioSettings() {
    show(dialogs_.ShowEditRF);
}

void SettingsDialogItems::Com() {
    if (!DExists() || !dialogs_.ShowEditCom || refusedInsideAWait()) return;
    const auto before = D().Settings.ShowCom;
    // A COM number given another device counts as a change too.
    const auto mappedBefore = ComPortMap::global().entries();
    w_.WithWatchWaiting(dialogs_.ShowEditCom);
    if (D().Settings.ShowCom != before || ComPortMap::global().entries() != mappedBefore)
        w_.BtnRefreshClick();
}

void SettingsDialogItems::Excel() {
    if (show(dialogs_.ShowEditExcel)) w_.RefreshValidRows();
}

void SettingsDialogItems::KeyCode() {
    show(dialogs_.ShowEditKeyCode);
}

void SettingsDialogItems::ExtraData() {
    show(dialogs_.ShowEditZusatzdaten);
}

void SettingsDialogItems::Box() {
    if (!DExists() || refusedInsideAWait()) return;
    if (!RefusedWhileABoxIsOpen() && dialogs_.ShowEditBox)
        w_.WithWatchWaiting([this] {
            D().GetComPorts(true);
            dialogs_.ShowEditBox();
        });
    w_.Menu().EnabMenuItems();
}

void SettingsDialogItems::Sounds() {
    show(dialogs_.ShowEditSounds);
    w_.Menu().EnabMenuItems();
}

bool SettingsDialogItems::RefusedWhileABoxIsOpen() {
    if (!D().OneBoxOpened()) return false;
    // Language block: FrmMainBig
    if (MessageBoxes* boxes = w_.Boxes())
        boxes->ShowMsgDlg(w_.Translate("~Virtuelle Interfacebox bereits belegt!") + "\r\n" +
                          w_.Translate("~Verbindung zuerst trennen"));
    return true;
}

}  // namespace quorix
