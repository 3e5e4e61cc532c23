/*
 * Holds the bookkeeping that every parameter exchange shares: the step and set counts of each
 * family, how the step and set index move on, and whether a step is to be exchanged.
 * NextParamsStep and ParamsStepChanged both work on the device's AktParamsStep and PresetTolIdx.
 * The exchange advances those with NextParamsStep and asks ParamsStepChanged about the current
 * step.
 */
#include "engine/params/DeviceParams.h"

#include "engine/device/Device.h"
#include "engine/device/DeviceCapabilities.h"
#include "foundation/NumberText.h"

namespace quorix {

std::string ParamText(std::string_view text) {
    // The text is cut by bytes, not characters; a shorter text is returned whole.
    return std::string(text.substr(0, kParamTextLen));
}

void ClearDeviceParams(rDeviceParams& params) {
    // Only the set fields listed here are reset. Each set's Format and the image's other fields,
    // such as locks and factor, keep their values.
    params.PresetTolCount = 0;
    for (rPresetTol& set : params.PresetTol) {
        set.Name.clear();
        set.Preset.clear();
        set.Tol0.clear();
        set.Tol1.clear();
        set.UnitText.clear();
        set.TolW = 0;
        set.TolWMode = ' ';
    }
}

bool IsSimpleParamsFamily(tDeviceParamsType t) {
    return t == adtOldFirmware || t == adtOthers || t == adt57HKR || t == adt27HKRi;
}

bool IsExtendedParamsFamily(tDeviceParamsType t) {
    return t == adtDN5300W || t == adt3485Touch || t == adt61HKR || t == adt861HKR;
}

bool HasThreeParamSets(tDeviceParamsType t) {
    return t == adt3485Touch || t == adt61HKR || t == adt861HKR;
}

// 13 covers steps 0 to 12 of the extended families; adt61HKR stops after step 9.
int ParamsCnt(tDeviceParamsType t) {
    switch (t) {
        case adtRivulan:
            return 2;
        case adtK7305:
            return 4;
        case adtDN5300W:
        case adt3485Touch:
        case adt861HKR:
            return 13;
        case adt61HKR:
            return 10;
        default:
            return 7;
    }
}

int PresetTolCnt(tDeviceParamsType t, rDeviceParams& params) {
    // adtRivulan keeps the count already in `params`; every other family's count is written here.
    if (HasThreeParamSets(t))
        params.PresetTolCount = 3;
    else if (t != adtRivulan)
        params.PresetTolCount = 1;
    return params.PresetTolCount;
}

void NextParamsStep(tDevice& device, tDeviceParamsType t, rDeviceParams& params) {
    device.SetDeviceParamsFirstParam = false;
    // With several sets, steps 2 to 5 repeat for each set. With 3 sets the order is 0, 1, then 2
    // to 5 for set 0, set 1 and set 2, then 6 onward with PresetTolIdx left at 3.
    ++device.AktParamsStep;
    const int sets = PresetTolCnt(t, params);
    if (sets > 1 && device.AktParamsStep == 6) {
        ++device.PresetTolIdx;
        if (device.PresetTolIdx < sets) {
            device.AktParamsSubStep = 0;
            device.AktParamsStep = 2;
        }
    }
}

bool SameParamNumber(std::string_view a, std::string_view b) {
    bool okA = false;
    bool okB = false;
    long double va = MwStrToFloat(a, okA);
    long double vb = MwStrToFloat(b, okB);
    // A text MwStrToFloat rejects counts as 0, so "abc" and "0" compare equal, and a change
    // between them is not seen.
    if (!okA) va = 0;
    if (!okB) vb = 0;
    return va == vb;
}

namespace {

// The comparators of this group with old firmware lack direction, scale and
// light time.
bool OldComparator(const tDevice& device) {
    // This means firmware 5 or lower on the types IsDN53005301W accepts.
    return IsDN53005301W(device.DeviceType.Get()) && device.Firmware <= 5;
}

bool StepExists(const tDevice& device, tDeviceParamsType t, int step) {
    // Steps outside 0 to 12 never exist. Steps 1 and 8 to 12 are left out for the families and
    // gauges each case names.
    switch (step) {
        case 1:
            return t != adt61HKR && t != adt861HKR;
        case 8:
            return t != adt61HKR;
        case 9:
            return t != adtDN5300W;
        case 10:
        case 12:
            return !OldComparator(device);
        case 11:
            return !OldComparator(device) && !Is3484(device.DeviceType.Get()) && t != adt61HKR &&
                   t != adt861HKR;
        default:
            return step >= 0 && step <= 12;
    }
}

}  // namespace

bool ParamsStepChanged(const tDevice& device, tDeviceAction action, tDeviceParamsType t,
                       const rDeviceParams& params, const rDeviceParams& old) {
    const int step = device.AktParamsStep;
    // A step the gauge lacks is skipped even on a full read.
    if (!StepExists(device, t, step)) return false;
    if (action == daGetDeviceParams) return true;
    const int s = device.PresetTolIdx;
    // A set index out of range reports no change instead of indexing past the sets.
    if (s < 0 || s >= kPresetTolSets) return false;
    const rPresetTol& now = params.PresetTol[static_cast<std::size_t>(s)];
    const rPresetTol& was = old.PresetTol[static_cast<std::size_t>(s)];
    switch (step) {
        case 0:
            return false;  // the unit is only read in full
        case 1:
            return params.Resolution != old.Resolution;
        case 2:
            if (!SameParamNumber(now.Preset, was.Preset)) return true;
            // Outside adt61HKR and adt861HKR, a changed resolution also resends set 0's preset.
            return t != adt61HKR && t != adt861HKR && s == 0 && params.Resolution != old.Resolution;
        case 3:
        case 4:
            // Steps 3 and 4 both report a change when either limit differs, so both limits are
            // written together.
            return !SameParamNumber(now.Tol0, was.Tol0) || !SameParamNumber(now.Tol1, was.Tol1);
        case 5:
            return now.TolW != was.TolW || now.TolWMode != was.TolWMode;
        case 6:
            return params.SperrBytes != old.SperrBytes;
        case 7:
            return params.OffMinutes != old.OffMinutes;
        case 8:
            return params.Faktor != old.Faktor;
        case 9:
            return params.PresetTolAktiv != old.PresetTolAktiv;
        case 10:
            return params.Direction != old.Direction;
        case 11:
            return params.Scale != old.Scale;
        case 12:
            return params.LedTime != old.LedTime;
        default:
            return false;
    }
}

}  // namespace quorix
