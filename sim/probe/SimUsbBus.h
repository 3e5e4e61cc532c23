#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "probelib/UsbBus.h"
#include "sim/probe/SimProbe.h"

namespace quorix {

// A USB bus for tests: probes and other devices plugged in at given places
// (host controller, port path). Probes are found and opened through the same
// seam as on a real bus.
class SimUsbBus final : public UsbBus {
  public:
    void plug(std::shared_ptr<SimProbe> probe, std::uint8_t hostController, std::vector<std::uint8_t> ports,
              std::string description = "USB length probe");
    // Another device (a mouse, a hub) that is not a probe.
    void plugOther(std::uint16_t vendorId, std::uint16_t productId, std::uint8_t hostController,
                   std::vector<std::uint8_t> ports);
    void unplugAll();
    // Reports devices in this order instead of plugging order.
    void reverseScanOrder(bool on);

    std::vector<UsbDeviceEntry> rescan() override;
    std::unique_ptr<UsbDevice> open(const UsbDeviceEntry& entry) override;

  private:
    struct Slot {
        UsbDeviceEntry entry;
        std::shared_ptr<SimProbe> probe;
    };
    std::mutex mutex_;
    std::vector<Slot> slots_;
    bool reversed_ = false;
};

}  // namespace quorix
