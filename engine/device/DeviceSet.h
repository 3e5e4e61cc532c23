#pragma once

// The device list as the workers see it. The data module implements it over
// its own list; it changes the list only while holding the fairness gate's
// lock (tFairnessGate::Locked), the lock the workers scan it with.

namespace quorix {

class tDevice;

class tDeviceSet {
  public:
    virtual ~tDeviceSet() = default;
    virtual int Count() const = 0;
    virtual tDevice& At(int index) = 0;
};

}  // namespace quorix
