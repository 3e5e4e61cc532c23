#include "engine/params/DeviceParamsAbort.h"

#include "engine/device/Device.h"

namespace quorix {
namespace {

// Withdrawing and aborting are one step against the worker's take-over: a
// command it is about to take is either withdrawn before it runs or aborted
// once it runs, never missed in between.
template <typename Ours>
void Withdraw(tDevice& device, Ours ours) {
    device.NextAction.Withdraw(ours);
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
