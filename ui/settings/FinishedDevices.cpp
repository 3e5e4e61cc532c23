/*
 * Keeps the names of finished devices, sorted by device number, for the completion hint. Add
 * ignores exact repeats, and Text joins the names.
 */
#include "ui/settings/FinishedDevices.h"

#include <algorithm>

#include "engine/device/Device.h"
#include "engine/valuetext/ValueDispatchNames.h"

namespace quorix {

std::string FinishedDeviceName(const tDevice& device) {
    return IsBlank(device.DeviceName) ? device.PortName() : device.DeviceName;
}

void tFinishedDevices::Add(int index, const std::string& name) {
    if (index < 0 || index > kMaxIndex) return;
    // A repeat needs both number and name to match, so the same number under another name gets a
    // second mark.
    for (const Mark& m : marks_)
        if (m.index == index && m.name == name) return;
    // upper_bound puts a new mark after any marks with an equal number, so equal numbers keep the
    // order they were added in.
    const auto at = std::upper_bound(marks_.begin(), marks_.end(), index,
                                     [](int i, const Mark& m) { return i < m.index; });
    marks_.insert(at, Mark{index, name});
}

std::string tFinishedDevices::Text() const {
    std::string text;
    for (const Mark& m : marks_) {
        if (!text.empty()) text += ", ";
        text += m.name;
    }
    return text;
}

}  // namespace quorix
