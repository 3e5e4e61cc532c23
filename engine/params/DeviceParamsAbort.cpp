#include "engine/params/DeviceParamsAbort.h"

#include "engine/device/Device.h"

namespace quorix {
namespace {

template <typename Ours>
void Withdraw(tDevice& device, Ours ours) {
    tDeviceAction pending = device.NextAction.load();
    while (ours(pending)) {
        if (device.NextAction.compare_exchange_strong(pending, daNone)) break;
    }
    if (ours(device.AktAction.load())) device.NextAction = daAbbruch;
}

}  // namespace

void AbortDeviceParamsAction(tDevice& device) {
    Withdraw(device, [](tDeviceAction a) {
        return a == daGetDeviceParams || a == daSetDeviceParams || a == daGetChangedDeviceParams;
    });
}

void AbortIdentityAction(tDevice& device) {
    Withdraw(device, [](tDeviceAction a) { return a == daSetTeileNr || a == daSetSerNr || a == daGetId; });
}

}  // namespace quorix
