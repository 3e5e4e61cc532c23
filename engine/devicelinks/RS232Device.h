#pragma once

#include <memory>

#include "links/common/DeviceLink.h"
#include "links/serial/TComm.h"

namespace quorix {

// A gauge on a serial port, addressed by COM number. The link owns its port;
// the device opens and closes it with its description's line settings.
class tRS232_Device : public tDeviceLink {
  public:
    // A port on a real tty resolved through the process-wide COM map.
    tRS232_Device(int lstDeviceIndex, int port);
    // A port on the given component (tests, other maps).
    tRS232_Device(int lstDeviceIndex, int port, std::unique_ptr<TComm> comm);

    int LinkListIndex() const override { return LstRS232DeviceIndex; }
    int PortNumber() const override { return Comm->Port(); }
    void SetGlobalLstDeviceIndex(int index) override { Global_LstDeviceIndex = index; }

    // Opening goes through the device; these are kept for callers that name them.
    void InitPort() {}
    bool Open() { return false; }
    void Close() {}

    int LstRS232DeviceIndex;
    int Global_LstDeviceIndex = -1;
    std::unique_ptr<TComm> Comm;
};

}  // namespace quorix
