#include "engine/params/DeviceParamsStore.h"

#include "engine/device/Device.h"

namespace quorix {

tParamsImages tDeviceParamsStore::Images() const {
    std::lock_guard lock(mutex_);
    return images_;
}

void tDeviceParamsStore::SetDeviceParams(const rDeviceParams& params) {
    std::lock_guard lock(mutex_);
    images_.DeviceParams = params;
}

void tDeviceParamsStore::SetDeviceParamsK7305(const rDeviceParamsK7305& params) {
    std::lock_guard lock(mutex_);
    images_.DeviceParamsK7305 = params;
}

void tDeviceParamsStore::RefreshK7305Old() {
    std::lock_guard lock(mutex_);
    images_.DeviceParamsK7305Old = images_.DeviceParamsK7305;
}

int tDeviceParamsStore::ReadFrom() const {
    std::lock_guard lock(mutex_);
    return readFrom_;
}

bool tDeviceParamsStore::WasReadFrom(const tDevice& device) const {
    std::lock_guard lock(mutex_);
    return readFromInstance_ != 0 && readFromInstance_ == device.InstanceId;
}

void tDeviceParamsStore::ForgetReads() {
    std::lock_guard lock(mutex_);
    readFrom_ = -1;
    readFromInstance_ = 0;
}

void tDeviceParamsStore::ReadFinished(const tDevice& device, int devIdx, const tParamsImages& images) {
    std::lock_guard lock(mutex_);
    images_.DeviceParams = images.DeviceParams;
    images_.DeviceParamsOld = images.DeviceParams;
    images_.DeviceParamsK7305 = images.DeviceParamsK7305;
    images_.DeviceParamsK7305Old = images.DeviceParamsK7305;
    readFrom_ = devIdx;
    readFromInstance_ = device.InstanceId;
}

void tDeviceParamsStore::ReadRefused(const tParamsImages& images) {
    std::lock_guard lock(mutex_);
    images_.DeviceParams = images.DeviceParams;
}

void tDeviceParamsStore::WriteEnded(const tParamsImages& images) {
    std::lock_guard lock(mutex_);
    images_.DeviceParams = images.DeviceParams;
    images_.AdDataError = images.AdDataError;
}

}  // namespace quorix
