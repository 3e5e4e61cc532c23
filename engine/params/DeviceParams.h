#pragma once

// The gauge parameter image (presets, tolerances, warning limits, locks,
// factor, direction, scale, light time, roughness characteristics) and the
// step bookkeeping every parameter exchange shares: how many steps a family
// has, which steps exist for a gauge, and which differ from the state last
// read. Plain functions on values; the exchanges call them on the worker's
// own copy of the image.

#include <array>
#include <string>
#include <string_view>

#include "engine/device/Device.h"
#include "engine/device/DeviceActions.h"
#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// Preset/tolerance sets of the image; a roughness tester reporting more
// characteristics fills only these.
inline constexpr int kPresetTolSets = 100;
// Texts of the image are single-byte strings of at most this length.
inline constexpr std::size_t kParamTextLen = 10;

struct rPresetTol {
    std::string Name;
    std::string Preset;
    std::string Tol0;
    std::string Tol1;
    rFormat Format;
    std::string UnitText;
    int TolW = 0;         // tens of percent, 0 to 9
    char TolWMode = ' ';  // 'I', 'N', 'O'; blank: none
    friend bool operator==(const rPresetTol&, const rPresetTol&) = default;
};

struct rDeviceParams {
    int PresetTolCount = 0;
    int PresetTolAktiv = 0;
    std::array<rPresetTol, kPresetTolSets> PresetTol{};
    std::string OffMinutes;
    std::string SperrBytes;
    std::string ModusBytes;
    std::string Faktor;
    int Resolution = -1;
    char Direction = ' ';
    int LedTime = -1;
    int Scale = -1;
    // Field by field: the settings dialog compares its copy with the state
    // last read.
    friend bool operator==(const rDeviceParams&, const rDeviceParams&) = default;
};

// `text` cut to the image's text length.
std::string ParamText(std::string_view text);

// Empties names, values and unit texts of every set and the set count.
void ClearDeviceParams(rDeviceParams& params);

// Families.
bool IsSimpleParamsFamily(tDeviceParamsType t);
bool IsExtendedParamsFamily(tDeviceParamsType t);
// Families whose commands carry the set number (three sets).
bool HasThreeParamSets(tDeviceParamsType t);

// Number of steps of a family.
int ParamsCnt(tDeviceParamsType t);
// Fixes the set count of the families with a fixed number of sets and
// returns the count.
int PresetTolCnt(tDeviceParamsType t, rDeviceParams& params);

// Moves the step state of `device` on: steps 2 to 5 run once per set.
void NextParamsStep(tDevice& device, tDeviceParamsType t, rDeviceParams& params);

// Whether the current step is to be exchanged: on a full read every step the
// gauge has; otherwise only items that differ from `old` (numbers compared as
// numbers, texts as texts).
bool ParamsStepChanged(const tDevice& device, tDeviceAction action, tDeviceParamsType t,
                       const rDeviceParams& params, const rDeviceParams& old);

// Numbers of parameter texts: a text that is no number counts as 0.
bool SameParamNumber(std::string_view a, std::string_view b);

}  // namespace quorix
