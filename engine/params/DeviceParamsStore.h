#pragma once

// The data module's parameter images: the working copy the device settings
// dialog shows and edits, the copy of the state last read from the gauge,
// the amplifier's pair, and whether the gauge rejected a write. A device's
// worker never works on these: it takes its own copy when an exchange
// starts and hands the result back when it ends, so the dialog and the
// worker never write one image at the same time. Thread-safe.

#include <cstdint>
#include <mutex>
#include <optional>

#include "engine/params/AmplifierParams.h"
#include "engine/params/DeviceParams.h"

namespace quorix {

class tDevice;

struct tParamsImages {
    rDeviceParams DeviceParams;
    rDeviceParams DeviceParamsOld;
    rDeviceParamsK7305 DeviceParamsK7305;
    rDeviceParamsK7305 DeviceParamsK7305Old;
    int AdDataError = 0;  // 1: the gauge rejected a write
};

class tDeviceParamsStore {
  public:
    // ---- The dialog's side ------------------------------------------------
    tParamsImages Images() const;
    void SetDeviceParams(const rDeviceParams& params);
    void SetDeviceParamsK7305(const rDeviceParamsK7305& params);
    // The dialog takes the read amplifier values as the comparison copy.
    void RefreshK7305Old();
    // The dialog's page laid the state read out as it shows it (auto-off
    // minutes in three digits, the lock text padded, warning limits through
    // its list): that image is the one copy a write compares against, so a
    // send writes exactly what the operator changed.
    void SetDeviceParamsOld(const rDeviceParams& old);
    // The device number whose state DeviceParamsOld holds; -1: none read
    // yet, or not since the device set was rebuilt.
    int ReadFrom() const;
    // DeviceParamsOld holds the state read from this very device (not from
    // another that has its number now).
    bool WasReadFrom(const tDevice& device) const;
    // The device set is rebuilt: no device has a read image any more.
    void ForgetReads();
    // The edited copy a send hands over with its command: the next write
    // starts from it, whatever a read that ends meanwhile leaves in the
    // working copy.
    void QueueWrite(const rDeviceParams& params);
    void QueueWriteK7305(const rDeviceParamsK7305& params);

    // ---- The worker's side ------------------------------------------------
    // The copy an exchange of device `devIdx` starts from.
    tParamsImages TakeOver() const { return Images(); }
    // The copy a write starts from: the queued edited copy, when a send
    // queued one (it becomes the working copy), else the working copy.
    tParamsImages TakeOverForWrite();
    // A read ended: the image becomes the working copy and the state last
    // read, both of the device.
    void ReadFinished(const tDevice& device, int devIdx, const tParamsImages& images);
    // A read ended on a rejected item: the working copy shows which items
    // are unavailable; the state last read stays.
    void ReadRefused(const tParamsImages& images);
    // A write ended (or stopped): what it changed on the way and whether the
    // gauge rejected an item.
    void WriteEnded(const tParamsImages& images);

  private:
    mutable std::mutex mutex_;
    tParamsImages images_;
    std::optional<rDeviceParams> queued_;
    std::optional<rDeviceParamsK7305> queuedK7305_;
    int readFrom_ = -1;
    std::uint64_t readFromInstance_ = 0;  // tDevice::InstanceId; 0: none
};

}  // namespace quorix
