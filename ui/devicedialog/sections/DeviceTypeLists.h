#pragma once

// Which device types the type box of the device settings dialog offers, and
// what choosing one changes in the device. Qt-free, so that the rules are
// tested headless; the header widget only shows the lists.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorix {

class tDevice;

// The name the type list gives a device without a type picture.
inline constexpr const char* kNoDeviceType = "...";

// What decides which types of a description are offered.
struct DeviceTypeFilter {
    std::string DeviceType;        // the device's type now
    std::string ReadedDeviceType;  // the type the gauge reported; empty: none
    bool Ant = false;              // the link is ANT
    bool Service = false;          // service mode (command-line switch SERVICE)
};

// The type names of a description: `pictures` are indexes into `typeNames`
// (the device list window's type list, entry 0 "..."). Two passes in list
// order: first every type that is not of the two outside brands, then those
// (their names contain "Ostrel-" or "Varnex"). A gauge that reported its type
// is offered that type only, unless it is an ANT gauge or service mode is
// on; "..." only to a device whose type is "..." or "UNDEF".
std::vector<std::string> DeviceTypesOfDescription(const std::vector<std::string>& typeNames,
                                                  const std::vector<int>& pictures,
                                                  const DeviceTypeFilter& filter);

// The Bluetooth serial types (their names in list order): the same two passes;
// a type is offered when it is the device's type or the gauge reported none.
std::vector<std::string> DeviceTypesBThCom(const std::vector<std::string>& typeNames,
                                           const DeviceTypeFilter& filter);

// The item SetDeviceType selects: the first equal to `type`, else item 0
// (-1 for an empty list). A type the new description does not list falls
// back to its first type.
int DeviceTypeIndex(const std::vector<std::string>& items, const std::string& type);

// The radio type number of an ANT type: the number of the first entry with
// that name, 0 when the type is no ANT type.
std::uint8_t AntTypeId(const std::vector<std::pair<std::string, int>>& antTypes, const std::string& type);

// The type box's choice taken into the device (live; the dialog's undo copy
// restores it on Cancel). For ANT gauges the radio type number goes with it.
void TakeDeviceType(tDevice& device, const std::string& type,
                    const std::vector<std::pair<std::string, int>>& antTypes);

}  // namespace quorix
