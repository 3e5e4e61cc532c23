#pragma once

// The value-text functions as the device engine calls them on a device:
// they take the description, the device's own value format and type from
// the device and leave the shared description untouched.

#include <string>
#include <string_view>

#include "engine/device/Device.h"
#include "engine/valuetext/ParamValueFormat.h"

namespace quorix {

// The oldest queued answer (it stays queued) becomes the device's value:
// ActMesswertParam, ActMesswertStr, ActMesswert and MesswertIstWinkel.
// ActMesswert is 0 whenever the text is no plain number. Main thread only.
void ScanAntwort(tDevice& device);

// Cleaning and plausibility of a value answer of this device.
std::string CleanAntwort(const tDevice& device, std::string_view answer);
bool AntwortPlausibel(const tDevice& device, std::string_view answer);

// What the parameter layouts need of the device.
tParamDevice ParamDeviceOf(const tDevice& device);

// With the program's decimal separator.
tFormattedValue FormatValueString(const tDevice& device, bool forSend, std::string_view valueString,
                                  const rFormat& format);
tNumEditSetup FormatNumEdit(const tDevice& device, const rFormat& format);

// A parameter text the gauge reported sets `format` and the device's own
// decimal separator and decimals.
void DetectValueFormat(tDevice& device, std::string_view text, rFormat& format);

}  // namespace quorix
