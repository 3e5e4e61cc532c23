#include "engine/datamodule/DataModuleRadioHost.h"

#include "engine/cycle/DeviceCommands.h"
#include "engine/datamodule/TD.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/params/DeviceParamsExchange.h"
#include "foundation/DiagLog.h"

namespace quorix {

tDataModuleRadioHost::tDataModuleRadioHost(TD& d) : d_(d) {
    Refresh();
}

void tDataModuleRadioHost::Refresh() {
    rfAutoDisconnect_.store(d_.Settings.RfAutoDisconnect);
    const std::lock_guard lock(textsLock_);
    strErrMaxMin_ = d_.Texts.StrErrMaxMin;
    strErrSenderOff_ = d_.Texts.StrErrSenderOff;
}

std::string tDataModuleRadioHost::StrErrMaxMin() const {
    const std::lock_guard lock(textsLock_);
    return strErrMaxMin_;
}

std::string tDataModuleRadioHost::StrErrSenderOff() const {
    const std::lock_guard lock(textsLock_);
    return strErrSenderOff_;
}

void tDataModuleRadioHost::AutoDisconnect(tDevice& device) {
    // The worker must be gone before its link closes under it.
    const int index = device.LstDeviceIndex;
    if (!d_.StopThread(index))
        FrmDiag().AddLog(std::to_string(index) + ": worker did not stop (auto disconnect)");
    DeviceClose(device, true, d_.LinkEnv());
}

void tDataModuleRadioHost::ResendIdWrite(tDevice& device, tDeviceAction action) {
    // The same write again within the running command, not a new command for
    // the worker: a new command would start its tries afresh, and a gauge
    // that never confirms would be written for ever. An ANT link only queues
    // the message on its stick, which any thread may do.
    if (device.InterfaceType_ != itANT_ || device.AntDevice_ == nullptr) return;
    if (action == daSetTeileNr)
        SendSetTeileNr(device, device.LstDeviceIndex, d_.WorkEnv());
    else if (action == daSetSerNr)
        SendSetSerNr(device, device.LstDeviceIndex, d_.WorkEnv());
}

void tDataModuleRadioHost::HandleAntParamAnswer(tDevice& device, const tAntPayload& payload) {
    d_.ParamsExchange().ReceiveAntAnswer(device, device.LstDeviceIndex, d_.WorkEnv(), payload);
}

}  // namespace quorix
