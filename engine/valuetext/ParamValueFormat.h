#pragma once

// Gauge parameter values (presets, tolerances, factors) as texts: laid out
// for display or for sending to the gauge, and the set-up of the numeric
// edit that shows one. Radio gauges, roughness testers and the amplifier
// have layouts of their own; every other gauge follows its rFormat.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/Device.h"  // rFormat
#include "engine/catalogue/DeviceDescr.h"
#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// What the layout depends on, taken from the device.
struct tParamDevice {
    tInterfaceType_ Kind = itNone;
    std::uint8_t TypeID = 0;  // radio gauge type
    std::string DeviceType;   // a copy: the worker may change the device's meanwhile
    bool Is34843485 = false;  // of the touch-gauge type group
    bool Rivulan = false;     // roughness tester
    tValueFormat Format;      // the device's own unit, decimals and separator
};

struct tFormattedValue {
    std::string Text;
    // False when the value text was no number. For display the text is then
    // a formatted zero; for sending it is empty, so that a fabricated 0 can
    // never reach the gauge as a preset or tolerance.
    bool Ok = false;
};

// Lays out `valueString` by `format`: cut (not rounded) to its decimals,
// clamped to the largest value that fits, the sign in front. With `forSend`
// the text is zero-padded and carries the gauge's decimal separator;
// otherwise the program's (`programDecSep`).
tFormattedValue FormatValueString(bool forSend, std::string_view valueString, const rFormat& format,
                                  const tParamDevice& device, char programDecSep);

// How a numeric edit is to be set up for a parameter; a member left empty is
// not changed on the edit.
struct tNumEditSetup {
    std::optional<std::string> PositiveMask;
    std::optional<std::string> NegativeMask;
    std::optional<std::string> ZeroMask;
    std::optional<int> Digits;
    std::optional<int> Decimals;
    std::optional<double> Max;
    std::optional<double> Min;

    friend bool operator==(const tNumEditSetup&, const tNumEditSetup&) = default;
};

tNumEditSetup FormatNumEdit(const rFormat& format, const tParamDevice& device);

// Takes length, sign and decimals of a parameter text the gauge reported
// into `format`, and the gauge's decimal separator and decimals into the
// device's own `valueFormat`. A text without separator has no decimals.
void DetectValueFormat(std::string_view text, bool rivulan, tValueFormat& valueFormat, rFormat& format);

}  // namespace quorix
