#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "probelib/UsbBus.h"

namespace quorix {

inline constexpr std::uint16_t kProbeVendorId = 0x1D88;
inline constexpr std::uint16_t kProbeProductId = 0x0002;

using ProbeRecordBytes = std::array<std::uint8_t, 100>;

// The probes found by one enumeration, as records in tree order: host
// controllers in turn, and below each the ports in ascending order, depth
// first (a hub's port 1 subtree before its port 2).
class ProbeList {
  public:
    static ProbeList fromScan(std::vector<UsbDeviceEntry> devices);

    std::size_t size() const { return records_.size(); }
    const ProbeRecordBytes& record(std::size_t i) const { return records_[i]; }
    const UsbDeviceEntry& entry(std::size_t i) const { return entries_[i]; }

  private:
    std::vector<UsbDeviceEntry> entries_;
    std::vector<ProbeRecordBytes> records_;
};

}  // namespace quorix
