#include "engine/params/DeviceParamsAbort.h"

#include "engine/device/Device.h"

namespace quorix {

void AbortDeviceParamsAction(tDevice& device) {
    tDeviceAction pending = device.NextAction.load();
    while (pending == daGetDeviceParams || pending == daSetDeviceParams ||
           pending == daGetChangedDeviceParams) {
        if (device.NextAction.compare_exchange_strong(pending, daNone)) break;
    }
    const tDeviceAction running = device.AktAction.load();
    if (running == daGetDeviceParams || running == daSetDeviceParams || running == daGetChangedDeviceParams)
        device.NextAction = daAbbruch;
}

}  // namespace quorix
