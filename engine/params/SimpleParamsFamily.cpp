// The simple family (older firmware, the 57HKR, the 27HKRi and the others):
// one preset/tolerance set, fixed command words.

#include "engine/device/Device.h"
#include "engine/params/ParamsFamily.h"
#include "engine/params/ParamsFieldText.h"
#include "engine/valuetext/DeviceValueText.h"
#include "engine/valuetext/MwStrFormat.h"

namespace quorix {

namespace {

void TakeTolerance(tParamsStepCtx& c, std::string_view text) {
    // "0.100 0.200" splits at the first blank into the two limits; an answer without a blank
    // stores nothing.
    const std::size_t b = text.find(' ');
    if (b == std::string_view::npos) return;
    rPresetTol& set = c.Set();
    set.Tol0 = ParamText(text.substr(0, b));
    set.Tol1 = ParamText(TrimMwStr(text.substr(b + 1)));
    // The value layout is detected from the upper limit only.
    DetectValueFormat(c.D, set.Tol1, set.Format);
}

void TakePreset(tParamsStepCtx& c, std::string_view text) {
    rPresetTol& set = c.Set();
    set.Preset = ParamText(text);
    DetectValueFormat(c.D, set.Preset, set.Format);
}

void TakeWarning(tParamsStepCtx& c, std::string_view text) {
    // Only the first character counts: "3" gives 3, and a missing or non-digit one gives 0.
    c.Set().TolW = ParamDigitOf(text);
}

void TakeLocks(tParamsStepCtx& c, std::string_view text) {
    // The lock text is kept as the gauge sent it and is written back unchanged.
    c.P().SperrBytes = ParamText(text);
}

// Every answer word ends in a blank, and this family requires its echoes, so an answer lacking its
// word is dropped; the unit step has no echo.
constexpr tParamsReadStep kRead[] = {
    {.Ask = "UN?", .Take = TakeUnitIfNamed},
    {.Ask = "TOL?", .Echo = "TOL ", .Take = TakeTolerance},
    {.Ask = "PRE?", .Echo = "PRE ", .Take = TakePreset},
    {.Ask = "TOLW?", .Echo = "TOLW ", .Take = TakeWarning},
    {.Ask = "KEY?", .Echo = "KEY ", .Take = TakeLocks},
};

std::optional<tParamsWrite> WriteTolerance(tParamsStepCtx& c) {
    const rPresetTol& s0 = c.P().PresetTol[0];
    const rPresetTol& o0 = c.Old().PresetTol[0];
    // If either limit changed, both are sent; if either one is no number, nothing is sent.
    if (SameParamNumber(s0.Tol0, o0.Tol0) && SameParamNumber(s0.Tol1, o0.Tol1)) return std::nullopt;
    const auto v0 = c.V(s0.Tol0, s0.Format);
    const auto v1 = c.V(s0.Tol1, s0.Format);
    if (!v0 || !v1) return std::nullopt;
    return tParamsWrite{"TOL " + *v0 + " " + *v1, "TOL"};
}

std::optional<tParamsWrite> WriteWarning(tParamsStepCtx& c) {
    const rPresetTol& s0 = c.P().PresetTol[0];
    if (s0.TolW == c.Old().PresetTol[0].TolW) return std::nullopt;
    // The warning limit goes out as two digits: 3 gives "TOLW 30".
    return tParamsWrite{"TOLW " + TwoDigitsTolW(s0.TolW), "TOLW"};
}

std::optional<tParamsWrite> WriteLocks(tParamsStepCtx& c) {
    if (c.P().SperrBytes == c.Old().SperrBytes) return std::nullopt;
    // The lock text follows "KEY0 ", and the answer is awaited with that same word.
    return tParamsWrite{"KEY0 " + c.P().SperrBytes, "KEY0"};
}

// A write walks the items in an order of its own: the preset first.
constexpr tWriteStep kWrite[] = {nullptr, WriteFirstPreset, WriteTolerance, WriteWarning, WriteLocks};

// All else is default: every step is exchanged, reads go out byte by byte, and the table step
// functions run.
constexpr tParamsFamily kFamily{
    .Read = kRead,
    .Write = kWrite,
};

}  // namespace

const tParamsFamily& SimpleParamsFamily() {
    return kFamily;
}

}  // namespace quorix
