/*
 * Builds the box line of a device's current value: the box index as the device stores it, and a
 * BoxValue with channel, ANSI value text and name, the inch flag and the identity numbers.
 */
#include "engine/box/BoxProtocol.h"
#include "engine/device/Device.h"
#include "engine/valuetext/ValueDispatchNames.h"
#include "engine/dispatch/ValueDispatchTargets.h"
#include "foundation/CodePage.h"

namespace quorix {

int BoxIndexOf(const tDevice& device) {
    return device.MwBoxZielTypeIdx;
}

BoxValue BoxValueOf(const tDevice& device) {
    BoxValue value;
    const int box = device.MwBoxZielTypeIdx;
    // The box index comes from a station file unchecked.
    value.channel = box >= 0 && box < kBoxCount ? device.MwBoxChannel[static_cast<std::size_t>(box)] : 0;
    value.valueText = utf8ToAnsi(device.ActMesswertStr);
    value.inch = device.ValueFormat.Get().ValUnit == vuInch;
    value.description = utf8ToAnsi(DeviceShownName(device));
    value.serialNumber = device.IdSerienNr;
    value.partNumber = device.IdTeileNr;
    return value;
}

}  // namespace quorix
