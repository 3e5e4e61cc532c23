#pragma once

// The device list as the workers see it. The data module implements it over
// its own list; it changes the list only while holding the fairness gate's
// lock (tFairnessGate::Locked), the lock the workers scan it with.

#include <string>

namespace quorix {

class tDevice;

class tDeviceSet {
  public:
    virtual ~tDeviceSet() = default;
    virtual int Count() const = 0;
    virtual tDevice& At(int index) = 0;
};

// The device of the station section `section` (tDevice::IniBlockName): the
// same gauge in a set built again, where device numbers may have moved.
// Null when the set has none.
tDevice* DeviceOfSection(tDeviceSet& set, const std::string& section, int* index = nullptr);

}  // namespace quorix
