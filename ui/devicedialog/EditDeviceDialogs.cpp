#include "ui/devicedialog/EditDeviceDialogs.h"

#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {

int EditDeviceDialogs::FunkConnectMode() const {
    return ::quorix::FunkConnectMode();
}

void EditDeviceDialogs::CtrlClose(int device) {
    if (TFrmFunkConnect* hint = ShownFunkConnect()) hint->CtrlClose(device);
}

bool EditDeviceDialogs::EditDeviceOpen() const {
    return ::quorix::EditDeviceOpen();
}

int EditDeviceDialogs::EditedDevice() const {
    TFrmEditDevice* f = FrmEditDevice();
    return f ? f->Context().DeviceIndex : -1;
}

namespace {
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

void EditDeviceDialogs::InfoShow(const std::string& text) {
    info_().ShowInfo(0, "", "", text, "", 0);
}

void EditDeviceDialogs::InfoRelease() {
    info_().RemoveInfo();
}

}  // namespace quorix
