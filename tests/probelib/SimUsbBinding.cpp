// Binds the exported interface to a simulated bus that tests fill.
#include "tests/probelib/SimUsbBinding.h"

#include "probelib/UsbBusFactory.h"

namespace quorix {

namespace {

// Forwards to the bus of the test, which outlives every library use.
class ForwardingBus final : public UsbBus {
  public:
    std::vector<UsbDeviceEntry> rescan() override { return testUsbBus().rescan(); }
    std::unique_ptr<UsbDevice> open(const UsbDeviceEntry& entry) override { return testUsbBus().open(entry); }
};

}  // namespace

SimUsbBus& testUsbBus() {
    static SimUsbBus bus;
    return bus;
}

std::unique_ptr<UsbBus> createUsbBus() {
    return std::make_unique<ForwardingBus>();
}
UsbVersion usbLayerVersion() {
    return UsbVersion{1, 0, 26, 11724};
}
bool usbRealtimeThreads() {
    return false;
}

}  // namespace quorix
