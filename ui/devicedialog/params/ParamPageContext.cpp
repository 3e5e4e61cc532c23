/*
 * Decides whether the edited copy still equals what was read, choosing the amplifier image pair
 * for that device type.
 */
#include "ui/devicedialog/params/ParamPageContext.h"

#include "engine/device/Device.h"

namespace quorix {

bool ParamPageContext::IsAmplifier() const {
    return Device != nullptr && Device->DeviceType.Get() == "Vastigon K7305";
}

bool ParamPageContext::CompareDeviceParams() const {
    if (IsAmplifier()) return K7305 == K7305Old;
    return Params == ParamsOld;
}

}  // namespace quorix
