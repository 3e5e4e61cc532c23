/*
 * Adapts the device-neutral value-text functions to a tDevice. Each wrapper pulls the description,
 * type and value format out of the device and forwards them to the overload that takes them as
 * plain values. ParamDeviceOf gathers what the parameter layouts need, so FormatValueString and
 * FormatNumEdit share one view of the device.
 */
#include "engine/valuetext/DeviceValueText.h"

#include "engine/device/DeviceCapabilities.h"
#include "engine/valuetext/ValueAnswer.h"
#include "engine/valuetext/ValueScan.h"
#include "foundation/FormatSettings.h"

namespace quorix {
namespace {

// A device without description scans with no rule and checks nothing.
const rDeviceDescr& DescrOf(const tDevice& device) {
    // A static empty description stands in for a missing one, so the returned reference stays
    // valid and callers never handle null.
    static const rDeviceDescr none;
    return device.DeviceDescr != nullptr ? device.DeviceDescr->Data : none;
}

}  // namespace

void ScanAntwort(tDevice& device) {
    // An empty queue yields a default answer, which is scanned like any other.
    const tAntwort answer = device.LstAntworten.Oldest().value_or(tAntwort{});
    device.ActMesswertParam = answer.Param;
    tScannedValue value = ScanValueText(DescrOf(device), device.DeviceType.Get(), answer.Text);
    device.ActMesswertStr = std::move(value.Text);
    device.ActMesswert = value.Value;
    device.MesswertIstWinkel = value.IsAngle;
}

std::string CleanAntwort(const tDevice& device, std::string_view answer) {
    const std::string type = device.DeviceType.Get();
    return CleanAntwort(answer, DescrOf(device), {type, DeviceTypeRivulan(type)});
}

bool AntwortPlausibel(const tDevice& device, std::string_view answer) {
    return AntwortPlausibel(answer, DescrOf(device));
}

tParamDevice ParamDeviceOf(const tDevice& device) {
    tParamDevice p;
    p.Kind = device.InterfaceType_;
    p.TypeID = device.TypeID;
    p.DeviceType = device.DeviceType.Get();
    // Both flags derive from the copied type, so they always match p.DeviceType.
    p.Is34843485 = Is34843485(p.DeviceType);
    p.Rivulan = DeviceTypeRivulan(p.DeviceType);
    p.Format = device.ValueFormat.Get();
    return p;
}

tFormattedValue FormatValueString(const tDevice& device, bool forSend, std::string_view valueString,
                                  const rFormat& format) {
    return FormatValueString(forSend, valueString, format, ParamDeviceOf(device),
                             formatSettings().decimalSeparator);
}

tNumEditSetup FormatNumEdit(const tDevice& device, const rFormat& format) {
    return FormatNumEdit(format, ParamDeviceOf(device));
}

void DetectValueFormat(tDevice& device, std::string_view text, rFormat& format) {
    const bool rivulan = DeviceTypeRivulan(device.DeviceType.Get());
    // The rivulan flag is worked out first; the lambda then edits the device's value format in
    // place through Update.
    device.ValueFormat.Update([&](tValueFormat& f) { DetectValueFormat(text, rivulan, f, format); });
}

}  // namespace quorix
