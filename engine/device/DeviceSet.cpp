/*
 * A linear scan matches section names. The first match wins, and index is written only on a match
 * with a non-null pointer.
 */
#include "engine/device/DeviceSet.h"

#include "engine/device/Device.h"

namespace quorix {

tDevice* DeviceOfSection(tDeviceSet& set, const std::string& section, int* index) {
    for (int i = 0; i < set.Count(); ++i) {
        tDevice& device = set.At(i);
        if (device.IniBlockName() != section) continue;
        if (index) *index = i;
        return &device;
    }
    return nullptr;
}

}  // namespace quorix
