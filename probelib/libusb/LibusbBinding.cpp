// Binds the exported interface of the shipped library to the libusb backend.
#include "probelib/UsbBusFactory.h"
#include "probelib/libusb/LibusbBus.h"

namespace quorix {

std::unique_ptr<UsbBus> createUsbBus() {
    return LibusbBus::create();
}
UsbVersion usbLayerVersion() {
    return LibusbBus::version();
}
bool usbRealtimeThreads() {
    return true;
}

}  // namespace quorix
