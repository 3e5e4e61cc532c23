/*
 * Keeps the parameter images shared by the settings dialog and the device workers behind one
 * mutex, and every method locks it and copies whole images in or out. A finished read records both
 * the device number and the device instance that produced DeviceParamsOld, and WasReadFrom checks
 * the instance before a write may start. A copy queued by QueueWrite is consumed once by
 * TakeOverForWrite, and ForgetReads drops the read record and any queued copies together.
 */
#include "engine/params/DeviceParamsStore.h"

#include "engine/device/Device.h"

#include <utility>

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

void tDeviceParamsStore::SetDeviceParamsOld(const rDeviceParams& old) {
    std::lock_guard lock(mutex_);
    images_.DeviceParamsOld = old;
}

int tDeviceParamsStore::ReadFrom() const {
    std::lock_guard lock(mutex_);
    return readFrom_;
}

bool tDeviceParamsStore::WasReadFrom(const tDevice& device) const {
    std::lock_guard lock(mutex_);
    // Instance 0 stands for "nothing read", so a match on 0 never counts as a read image.
    return readFromInstance_ != 0 && readFromInstance_ == device.InstanceId;
}

void tDeviceParamsStore::ForgetReads() {
    std::lock_guard lock(mutex_);
    readFrom_ = -1;
    readFromInstance_ = 0;
    // A copy queued for a device of the old set is no one's any more.
    queued_.reset();
    queuedK7305_.reset();
}

void tDeviceParamsStore::QueueWrite(const rDeviceParams& params) {
    std::lock_guard lock(mutex_);
    queued_ = params;
}

void tDeviceParamsStore::QueueWriteK7305(const rDeviceParamsK7305& params) {
    std::lock_guard lock(mutex_);
    queuedK7305_ = params;
}

tParamsImages tDeviceParamsStore::TakeOverForWrite() {
    std::lock_guard lock(mutex_);
    // std::exchange empties the slot, so a second write without a new send starts from the working
    // copy and not from the old queued one.
    if (queued_) images_.DeviceParams = *std::exchange(queued_, std::nullopt);
    if (queuedK7305_) images_.DeviceParamsK7305 = *std::exchange(queuedK7305_, std::nullopt);
    return images_;
}

void tDeviceParamsStore::ReadFinished(const tDevice& device, int devIdx, const tParamsImages& images) {
    std::lock_guard lock(mutex_);
    images_.DeviceParams = images.DeviceParams;
    // Both comparison copies take the read image's current values, not its Old fields, so working
    // copy and state last read are equal after a read.
    images_.DeviceParamsOld = images.DeviceParams;
    images_.DeviceParamsK7305 = images.DeviceParamsK7305;
    images_.DeviceParamsK7305Old = images.DeviceParamsK7305;
    readFrom_ = devIdx;
    readFromInstance_ = device.InstanceId;
}

void tDeviceParamsStore::ReadRefused(const tParamsImages& images) {
    std::lock_guard lock(mutex_);
    // Only the working rDeviceParams is taken over; the Old copies, the amplifier pair and the
    // read record stay as they were.
    images_.DeviceParams = images.DeviceParams;
}

void tDeviceParamsStore::WriteEnded(const tParamsImages& images) {
    std::lock_guard lock(mutex_);
    images_.DeviceParams = images.DeviceParams;
    // AdDataError is replaced, not combined, so a write ending with 0 clears an earlier rejection
    // flag.
    images_.AdDataError = images.AdDataError;
}

}  // namespace quorix
