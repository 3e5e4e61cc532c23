/*
 * Passes the main window's radio messages about the edited device on to the open device settings
 * dialog. Each call looks up the open dialog through FrmEditDevice, and does nothing when no
 * dialog is open.
 */
#include "ui/devicedialog/EditDeviceDialogs.h"

#include "ui/devicedialog/TFrmEditDevice.h"

namespace quorix {

bool EditDeviceDialogs::EditDeviceOpen() const {
    return ::quorix::EditDeviceOpen();
}

int EditDeviceDialogs::EditedDevice() const {
    TFrmEditDevice* f = FrmEditDevice();
    // With no dialog open there is no edited device, so -1 is returned instead.
    return f ? f->Context().DeviceIndex : -1;
}

namespace {
// `ok` matters only for SendRequestResult. A notice that arrives while no dialog is open is
// dropped.
void notice(EditDeviceNotice n, bool ok = false) {
    if (TFrmEditDevice* f = FrmEditDevice()) f->Notice(n, ok);
}
}  // namespace

void EditDeviceDialogs::ShowDeviceName() {
    notice(EditDeviceNotice::DeviceName);
}
void EditDeviceDialogs::ShowConnectSerNr() {
    notice(EditDeviceNotice::ConnectSerNr);
}
void EditDeviceDialogs::ShowRequestTimeout() {
    notice(EditDeviceNotice::RequestTimeout);
}
void EditDeviceDialogs::MsgIdOccupied() {
    notice(EditDeviceNotice::IdOccupied);
}
void EditDeviceDialogs::SetSendRequestResult(bool ok) {
    notice(EditDeviceNotice::SendRequestResult, ok);
}
void EditDeviceDialogs::BlueDatCmdGotoConfig() {
    notice(EditDeviceNotice::BlueDatGotoConfig);
}

void EditDeviceDialogs::RefreshId(int device) {
    if (TFrmEditDevice* f = FrmEditDevice()) f->RefreshId(device);
}

void EditDeviceDialogs::RefreshDeviceParams(int device, int result) {
    if (TFrmEditDevice* f = FrmEditDevice()) f->RefreshDeviceParams(device, result);
}

}  // namespace quorix
