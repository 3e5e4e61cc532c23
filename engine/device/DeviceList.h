#pragma once

#include <memory>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"

namespace quorix {

class tFairnessGate;

// The data module's devices, index = device number. The workers scan the
// list under the fairness gate's lock, so every change of the list itself
// (an append, the clearing) is made under that lock; only the main thread
// changes it, so the main thread reads it without the lock.
class tDeviceList final : public tDeviceSet {
  public:
    tDeviceList() = default;
    tDeviceList(const tDeviceList&) = delete;
    tDeviceList& operator=(const tDeviceList&) = delete;

    // The gate whose lock guards the list; set once, before any change.
    void SetGate(tFairnessGate& gate) { gate_ = &gate; }

    int Count() const override { return static_cast<int>(devices_.size()); }
    tDevice& At(int index) override { return *devices_.at(static_cast<std::size_t>(index)); }
    const tDevice& At(int index) const { return *devices_.at(static_cast<std::size_t>(index)); }

    // Appends a device; its device number is its new index.
    tDevice& Append(std::unique_ptr<tDevice> device);
    // Takes the device out and frees it; the later devices move down one
    // number (their LstDeviceIndex is the caller's to renumber). Only while
    // no worker runs on the list.
    void Remove(int index);
    // Frees every device, last to first. Only once no worker can run on
    // any of them (the workers are joined).
    void Clear();

  private:
    template <typename F>
    void locked(F&& f);

    tFairnessGate* gate_ = nullptr;
    std::vector<std::unique_ptr<tDevice>> devices_;
};

}  // namespace quorix
