/*
 * Builds the texts a value dispatch names a device by: the shown name, the switch binding
 * identity, and each enabled additional item of a value line. The identity is chosen by interface
 * kind and read from the device's link objects. When such an object is absent it falls back to
 * "...", and any unlisted kind gives "-".
 */
#include "engine/valuetext/ValueDispatchNames.h"

#include "engine/catalogue/AdditionalItems.h"
#include "engine/device/Device.h"
#include "foundation/FormatSettings.h"
#include "foundation/LocalTime.h"
#include "foundation/TextFunctions.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/fm2/FM2Device.h"

namespace quorix {

bool IsBlank(std::string_view text) {
    // Any byte up to and including the space counts as blank. Bytes above 127 count as text, since
    // the comparison is unsigned.
    for (const char c : text)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

std::string DeviceShownName(const tDevice& device) {
    if (!IsBlank(device.DeviceName)) return device.DeviceName;
    // Only FTDI devices fall back to the cable serial; any other kind with a blank name gives an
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
            // The address is written in decimal, so address 12 gives "12".
            return device.Link != nullptr ? std::to_string(device.Link->SwitchAddress()) : std::string("...");
        case itBlueDat:
            return device.BlueDatDevice != nullptr ? device.BlueDatDevice->Id : std::string("...");
        case itZorvUSB:
            // No link object of this kind carries its id here yet.
            return "...";
        default:
            return "-";
    }
}

std::optional<std::string> AdditionalItemText(int k, const tDevice& device, const tAdditionalItems& s,
                                              const FormatSettings& format, const LocalTime& now) {
    // Item 0 and disabled items return before the switch. An enabled item number outside 1 to 5
    // also gives nothing.
    if (k == kItemValue || !s.ZusatzEnabled(k)) return std::nullopt;
    switch (k) {
        case kItemDescription:
            return DeviceShownName(device);
        case kItemSerialNumber:
            // Zero-padded to 8 places, so serial 4711 gives "00004711"; the part number is padded
            // to 7.
            return PadLeft(8, std::to_string(device.IdSerienNr), U'0');
        case kItemPartNumber:
            return PadLeft(7, std::to_string(device.IdTeileNr), U'0');
        case kItemDate:
            return format.formatShortDate(now);
        case kItemTime:
            return format.formatLongTime(now);
        default:
            return std::nullopt;
    }
}

}  // namespace quorix
