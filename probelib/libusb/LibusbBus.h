#pragma once

#include <memory>

#include "probelib/UsbBus.h"

struct libusb_context;

namespace quorix {

// The USB seam on libusb-1.0. Serial numbers and descriptions come from sysfs
// where the kernel offers them (readable without opening the device), else
// from the device's string descriptors.
class LibusbBus final : public UsbBus {
  public:
    // A bus without devices when libusb cannot be initialised.
    static std::unique_ptr<LibusbBus> create();
    static UsbVersion version();

    std::vector<UsbDeviceEntry> rescan() override;
    std::unique_ptr<UsbDevice> open(const UsbDeviceEntry& entry) override;

  private:
    explicit LibusbBus(std::shared_ptr<libusb_context> context) : context_(std::move(context)) {}
    std::shared_ptr<libusb_context> context_;
};

}  // namespace quorix
