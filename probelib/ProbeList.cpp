#include "probelib/ProbeList.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "probelib/ProbeRecord.h"

namespace quorix {

ProbeList ProbeList::fromScan(std::vector<UsbDeviceEntry> devices) {
    std::erase_if(devices, [](const UsbDeviceEntry& d) {
        // A probe sits below a root hub; a node without ports is a root hub itself.
        return d.vendorId != kProbeVendorId || d.productId != kProbeProductId || d.portPath.empty();
    });
    // Sorting by controller and then by port path compares paths the way a
    // depth-first walk visits them: a node before its children, lower ports first.
    std::stable_sort(devices.begin(), devices.end(), [](const UsbDeviceEntry& a, const UsbDeviceEntry& b) {
        return std::tie(a.hostController, a.portPath) < std::tie(b.hostController, b.portPath);
    });
    ProbeList list;
    for (auto& d : devices) {
        ProbeRecordBytes bytes{};
        std::memcpy(bytes.data() + QZV_RECORD_DESCRIPTION, d.description.data(),
                    std::min(d.description.size(), ProbeRecord::kDescriptionSize));
        std::size_t depth = std::min(d.portPath.size(), ProbeRecord::kPathSize - 1);
        bytes[QZV_RECORD_DEPTH] = static_cast<std::uint8_t>(depth);
        bytes[QZV_RECORD_PATH] = d.hostController;
        std::copy_n(d.portPath.begin(), depth, bytes.begin() + QZV_RECORD_PATH + 1);
        std::memcpy(bytes.data() + QZV_RECORD_SERIAL, d.serial.data(),
                    std::min(d.serial.size(), ProbeRecord::kSerialChars));
        list.records_.push_back(bytes);
        list.entries_.push_back(std::move(d));
    }
    return list;
}

}  // namespace quorix
