#pragma once

namespace quorix {

// The notice that tells the operator a measurement cycle has ended. The
// defaults do nothing until the notice window is built in.
class MeasureEndNotice {
  public:
    virtual ~MeasureEndNotice() = default;

    // Notes a device whose cycle has ended.
    virtual void AddMsgDevice(int /*device*/) {}
    // Shows the notice with the devices noted so far.
    virtual void DoShow() {}
};

}  // namespace quorix
