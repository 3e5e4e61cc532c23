/*
 * Builds the lists of device type names that the type box offers and writes a chosen type into a
 * device. Both list builders send their names through TwoPasses with their own acceptance test, so
 * the order rule (outside brands last) and the rule for the "..." entry are kept in one place.
 * DeviceTypeIndex then picks the item to select, and TakeDeviceType stores the choice, with
 * AntTypeId supplying the radio type number of ANT gauges.
 */
#include "ui/devicedialog/sections/DeviceTypeLists.h"

#include "engine/device/Device.h"

namespace quorix {
namespace {

// The two outside brands whose types come after all others.
bool IsOutsideBrand(const std::string& name) {
    return name.find("Ostrel-") != std::string::npos || name.find("Varnex") != std::string::npos;
}

bool NoTypeAllowed(const DeviceTypeFilter& f) {
    return f.DeviceType == kNoDeviceType || f.DeviceType == "UNDEF";
}

// Runs the two passes over `names` and keeps those `offered` accepts.
template <typename Offered>
std::vector<std::string> TwoPasses(const std::vector<std::string>& names, const DeviceTypeFilter& f,
                                   Offered offered) {
    std::vector<std::string> out;
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& name : names) {
            // Pass 0 keeps only names of no outside brand, and pass 1 only those of one. For
            // example, names {"Ostrel-A", "B"} come out as B, Ostrel-A. A name that appears twice
            // in `names` is kept twice.
            if (IsOutsideBrand(name) != (pass == 1)) continue;
            // "..." is dropped before `offered` is asked, so even a test that accepts every name
            // hides it unless the device's type is "..." or "UNDEF".
            if (name == kNoDeviceType && !NoTypeAllowed(f)) continue;
            if (offered(name)) out.push_back(name);
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> DeviceTypesOfDescription(const std::vector<std::string>& typeNames,
                                                  const std::vector<int>& pictures,
                                                  const DeviceTypeFilter& filter) {
    std::vector<std::string> names;
    for (int idx : pictures)
        if (idx >= 0 && static_cast<std::size_t>(idx) < typeNames.size()) names.push_back(typeNames[idx]);
    return TwoPasses(names, filter, [&](const std::string& name) {
        return filter.ReadedDeviceType.empty() || filter.Ant || filter.Service || name == filter.DeviceType;
    });
}

std::vector<std::string> DeviceTypesBThCom(const std::vector<std::string>& typeNames,
                                           const DeviceTypeFilter& filter) {
    return TwoPasses(typeNames, filter, [&](const std::string& name) {
        return name == filter.DeviceType || filter.ReadedDeviceType.empty();
    });
}

int DeviceTypeIndex(const std::vector<std::string>& items, const std::string& type) {
    if (items.empty()) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == type) return static_cast<int>(i);
    return 0;
}

std::uint8_t AntTypeId(const std::vector<std::pair<std::string, int>>& antTypes, const std::string& type) {
    for (const auto& [name, id] : antTypes)
        if (name == type) return static_cast<std::uint8_t>(id);
    return 0;
}

void TakeDeviceType(tDevice& device, const std::string& type,
                    const std::vector<std::pair<std::string, int>>& antTypes) {
    device.DeviceType.Set(type);
    // Only devices with an ANT device get a type number. A type missing from `antTypes` stores 0.
    if (device.AntDevice_ != nullptr) device.TypeID = AntTypeId(antTypes, type);
}

}  // namespace quorix
