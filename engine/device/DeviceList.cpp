/*
 * Changes to the list go through the fairness gate's lock when a gate is set, otherwise they are
 * made directly. A removed device is destroyed only after the lock is released.
 */
#include "engine/device/DeviceList.h"

#include "engine/device/FairnessGate.h"

namespace quorix {

template <typename F>
void tDeviceList::locked(F&& f) {
    if (gate_ != nullptr)
        gate_->Locked(std::forward<F>(f));
    else
        f();
}

tDevice& tDeviceList::Append(std::unique_ptr<tDevice> device) {
    tDevice& d = *device;
    // The index is set before the push, so it equals the device's position after the append.
    d.LstDeviceIndex = Count();
    locked([&] { devices_.push_back(std::move(device)); });
    return d;
}

void tDeviceList::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    // The removed device is held outside the lock, so its destructor runs after the lock is
    // released.
    std::unique_ptr<tDevice> gone;
    locked([&] {
        gone = std::move(devices_[static_cast<std::size_t>(index)]);
        devices_.erase(devices_.begin() + index);
    });
}

void tDeviceList::Clear() {
    std::vector<std::unique_ptr<tDevice>> gone;
    locked([&] { gone.swap(devices_); });
    while (!gone.empty()) gone.pop_back();
}

}  // namespace quorix
