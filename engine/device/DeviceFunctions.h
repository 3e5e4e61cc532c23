#pragma once

// The thirteen functions of a device that a key, a switch or the timer can
// trigger, in the order the station file stores them, with the name each
// function's keys are built from ("Anforder" gives AnforderType,
// AnforderTasteKeyb and AnforderSerNrKZI).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/device/AtomicField.h"

namespace quorix {

enum tDeviceFunction : std::uint8_t {
    dfAnforder = 0,  // value request
    dfStartStop,     // request timer on or off
    dfNullen,
    dfNullenAna,
    dfPreset,
    dfAbsolut,
    dfMeister,
    dfResetExtrem,
    dfStart,
    dfStop,
    dfPause,
    dfMaxMin,  // next of max, min, difference, normal display
    dfSkip,    // skip one value position
};

inline constexpr std::size_t kDeviceFunctionCount = dfSkip + 1;

inline constexpr std::array<std::string_view, kDeviceFunctionCount> DeviceFunctionNames{
    "Anforder",    "StartStop", "Nullen", "NullenAna", "Preset", "Absolut", "Meister",
    "ResetExtrem", "Start",     "Stop",   "Pause",     "MaxMin", "Skip",
};

// One function's binding: its trigger, the request key (index 1 to 16) and
// the identity of the switch (PortName_SerNr of that switch, single-byte
// text as stored). The trigger is also read by the device's worker (its
// request timer) while the main thread may change it.
struct tFunctionBinding {
    tAtomicField<tAnforderFkt> Fkt = affNone;
    int TasteKeyb = 0;
    std::string SerNrSwitch;

    friend bool operator==(const tFunctionBinding&, const tFunctionBinding&) = default;
};

using tFunctionBindings = std::array<tFunctionBinding, kDeviceFunctionCount>;

}  // namespace quorix
