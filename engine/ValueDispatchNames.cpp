/*
 * Derives a device's display name and its switch-binding identity from its name, interface kind
 * and link objects, and falls back to fixed placeholders where no link is attached.
 */
#include "engine/ValueDispatchNames.h"

#include "engine/Device.h"
#include "links/FM2Device.h"

namespace quorix {

namespace {

// Empty text, and text made only of blanks or control characters (codes up to space), counts as
// blank, so such a name falls back.
bool IsBlank(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

}  // namespace

std::string DeviceShownName(const tDevice& device) {
    if (!IsBlank(device.DeviceName)) return device.DeviceName;
    // Only an FTD2USB device with a link falls back to its serial number; every other case gives
    // empty text.
    if (device.InterfaceType_ == itFTD2USB && device.Link != nullptr) return device.Link->SerialNumber();
    return {};
}

std::string DeviceSwitchId(const tDevice& device) {
    switch (device.InterfaceType_) {
        case itRS232:
        case itANT_:
        case itBThCom:
            return device.PortName();
        case itFTD2USB:
            return device.Link != nullptr ? device.Link->SerialNumber() : std::string("...");
        case itFM2:
            return device.FM2Device != nullptr ? device.FM2Device->Id : std::string("...");
        case itSteute:
            return device.Link != nullptr ? std::to_string(device.Link->SwitchAddress()) : std::string("...");
        case itZorvUSB:
        case itBlueDat:
            // No link object of these kinds carries its id here yet.
            return "...";
        default:
            return "-";
    }
}

}  // namespace quorix
