#pragma once

#include <memory>

#include "probelib/UsbBus.h"

namespace quorix {

// The bus the exported interface works on. Defined once per binary: the
// shipped library binds the libusb backend, test programs bind a simulator.
std::unique_ptr<UsbBus> createUsbBus();
// The version of the USB layer underneath; also asked before any bus exists.
UsbVersion usbLayerVersion();
// Whether the acquisition thread may ask for real-time priority.
bool usbRealtimeThreads();

}  // namespace quorix
