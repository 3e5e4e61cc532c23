// The extended family (DN5300W, 3485Touch, 61HKR, 861HKR): up to three
// preset/tolerance sets, whose commands carry the set number, and the
// items of the newer firmware (resolution, auto-off, factor, active set,
// direction, scale, light time). Only items that differ are exchanged
// after the first read.

#include "engine/device/Device.h"
#include "engine/params/ParamsFamily.h"
#include "engine/params/ParamsFieldText.h"
#include "engine/valuetext/DeviceValueText.h"

namespace quorix {

namespace {

// -1 is also what NoResolution stores when the gauge refuses the item, so both cases look the same
// to the dialog.
void TakeResolution(tParamsStepCtx& c, std::string_view text) {
    c.P().Resolution = ParamIntOf(text, -1);
}

// The answer's part before the first blank is the preset, for example "12.50 mm" gives "12.50"; an
// answer with no blank leaves the set untouched. The format detected here is what WritePreset
// later hands to c.V.
void TakePreset(tParamsStepCtx& c, std::string_view text) {
    const std::size_t b = text.find(' ');
    if (b == std::string_view::npos) return;
    rPresetTol& set = c.Set();
    set.Preset = ParamText(text.substr(0, b));
    DetectValueFormat(c.D, set.Preset, set.Format);
}

// Tol0 is the first field; Tol1 is taken only when a second blank follows it, so "-0.05 0.05 mm"
// sets both, while "-0.05 0.05" leaves Tol1 as it was. The format is detected from Tol0 alone.
void TakeTolerance(tParamsStepCtx& c, std::string_view text) {
    const std::size_t b = text.find(' ');
    if (b == std::string_view::npos) return;
    rPresetTol& set = c.Set();
    set.Tol0 = ParamText(text.substr(0, b));
    const std::string_view rest = text.substr(b + 1);
    if (const std::size_t b2 = rest.find(' '); b2 != std::string_view::npos)
        set.Tol1 = ParamText(rest.substr(0, b2));
    DetectValueFormat(c.D, set.Tol0, set.Format);
}

void TakeWarning(tParamsStepCtx& c, std::string_view text) {
    rPresetTol& set = c.Set();
    set.TolW = ParamDigitOf(text);
    // A mode letter is only recognised when the answer is exactly four characters long, and it is
    // the fourth one; otherwise the mode is reset to blank.
    set.TolWMode = text.size() == 4 ? text[3] : ' ';
}

void TakeLocks(tParamsStepCtx& c, std::string_view text) {
    c.P().SperrBytes = ParamText(text);
}

void TakeOffMinutes(tParamsStepCtx& c, std::string_view text) {
    c.P().OffMinutes = ParamText(text);
}

void TakeFactor(tParamsStepCtx& c, std::string_view text) {
    c.P().Faktor = ParamText(text);
}

void TakeActiveSet(tParamsStepCtx& c, std::string_view text) {
    // The gauge numbers sets from 1 and the image from 0: "2" becomes 1, and WriteActiveSet adds
    // the 1 back. Text not starting with 1 to 9 keeps the old value.
    if (!text.empty() && text[0] >= '1' && text[0] <= '9') c.P().PresetTolAktiv = text[0] - '1';
}

void TakeDirection(tParamsStepCtx& c, std::string_view text) {
    if (!text.empty()) c.P().Direction = text[0];
}

void TakeScale(tParamsStepCtx& c, std::string_view text) {
    c.P().Scale = ParamIntOf(text, -1);
}

void TakeLedTime(tParamsStepCtx& c, std::string_view text) {
    c.P().LedTime = ParamIntOf(text, -1);
}

// Items a gauge without them refuses: shown as unavailable.
void NoResolution(rDeviceParams& p) {
    p.Resolution = -1;
}
void NoDirection(rDeviceParams& p) {
    p.Direction = ' ';
}
void NoScale(rDeviceParams& p) {
    p.Scale = -1;
}
void NoLedTime(rDeviceParams& p) {
    p.LedTime = -1;
}

constexpr tSetMark kAll = tSetMark::Always;
constexpr tSetMark kThree = tSetMark::IfThreeSets;

// The step index is shared with kWrite: entry 0 is read only, entry 4 does nothing on either side.
// Only the items with a Refused hook are marked unavailable when the gauge refuses them; with
// RefusalEndsRead the refusal also ends the read.
constexpr tParamsReadStep kRead[] = {
    {.Ask = "UN?", .Take = TakeUnitIfNamed},
    {.Ask = "RES?", .Echo = "RES", .Take = TakeResolution, .Refused = NoResolution},
    {.Ask = "PRE#?", .AskSet = kThree, .Echo = "PRE# ", .EchoSet = kAll, .Take = TakePreset},
    {.Ask = "TOL#?", .AskSet = kThree, .Echo = "TOL# ", .EchoSet = kAll, .Take = TakeTolerance},
    {},  // the step between the tolerance and its warning limits asks nothing
    {.Ask = "TOLW#?",
     .AskSet = kThree,
     .Echo = "TOLW# ",
     .EchoSet = tSetMark::NotOnDN5300W,
     .Take = TakeWarning},
    {.Ask = "KEY?", .Echo = "KEY0 ", .Take = TakeLocks},
    {.Ask = "OFF?", .Echo = "OFF ", .Take = TakeOffMinutes},
    {.Ask = "FAK?", .Echo = "FAK ", .Take = TakeFactor},
    {.Ask = "PRA?", .Echo = "PRA", .Take = TakeActiveSet},
    {.Ask = "CHA?", .Echo = "CHA", .Take = TakeDirection, .Refused = NoDirection},
    {.Ask = "SCAL?", .Echo = "SCAL", .Take = TakeScale, .Refused = NoScale},
    {.Ask = "LEDT?", .Echo = "LEDT", .Take = TakeLedTime, .Refused = NoLedTime},
};

std::optional<tParamsWrite> WriteResolution(tParamsStepCtx& c) {
    return tParamsWrite{"RES" + std::to_string(c.P().Resolution), "RES"};
}

std::optional<tParamsWrite> WritePreset(tParamsStepCtx& c) {
    rPresetTol& set = c.Set();
    const auto v = c.V(set.Preset, set.Format);
    // No command when the value cannot be formatted; DoSet then moves on to the next step without
    // sending.
    if (!v) return std::nullopt;
    return tParamsWrite{"PRE" + c.I() + " " + *v + c.U(), "PRE"};
}

std::optional<tParamsWrite> WriteTolerance(tParamsStepCtx& c) {
    rPresetTol& set = c.Set();
    const auto v0 = c.V(set.Tol0, set.Format);
    const auto v1 = c.V(set.Tol1, set.Format);
    // Both limits must convert; one that fails skips the whole tolerance item.
    if (!v0 || !v1) return std::nullopt;
    return tParamsWrite{"TOL" + c.I() + " " + *v0 + " " + *v1 + c.U(), "TOL"};
}

// The gauges that take a mode letter behind a warning limit of 0.
bool TakesWarningMode(tDeviceParamsType t) {
    return t == adtDN5300W || t == adt3485Touch || t == adt861HKR;
}

std::optional<tParamsWrite> WriteWarning(tParamsStepCtx& c) {
    const rPresetTol& set = c.Set();
    std::string cmd = "TOLW";
    // The set number goes into the command only when the gauge has more than one set.
    if (PresetTolCnt(c.T, c.P()) > 1) cmd += c.I();
    cmd += " " + TwoDigitsTolW(set.TolW);
    // The mode letter is sent back only for a warning limit of 0 and a mode that is not blank, and
    // only on the three gauge types listed above.
    if (TakesWarningMode(c.T) && set.TolW == 0 && set.TolWMode != ' ') cmd += std::string(" ") + set.TolWMode;
    // The second field is the word WriteAnswered expects in the gauge's answer to this command.
    return tParamsWrite{cmd, "TOLW"};
}

std::optional<tParamsWrite> WriteLocks(tParamsStepCtx& c) {
    return tParamsWrite{"KEY0 " + c.P().SperrBytes, "KEY0"};
}

std::optional<tParamsWrite> WriteOffMinutes(tParamsStepCtx& c) {
    return tParamsWrite{"OFF " + c.P().OffMinutes, "OFF"};
}

std::optional<tParamsWrite> WriteFactor(tParamsStepCtx& c) {
    return tParamsWrite{"FAK " + c.P().Faktor, "FAK"};
}

std::optional<tParamsWrite> WriteActiveSet(tParamsStepCtx& c) {
    return tParamsWrite{"PRA" + std::to_string(c.P().PresetTolAktiv + 1), "PRA"};
}

std::optional<tParamsWrite> WriteDirection(tParamsStepCtx& c) {
    return tParamsWrite{std::string("CHA") + c.P().Direction, "CHA"};
}

std::optional<tParamsWrite> WriteScale(tParamsStepCtx& c) {
    return tParamsWrite{"SCAL" + std::to_string(c.P().Scale), "SCAL"};
}

std::optional<tParamsWrite> WriteLedTime(tParamsStepCtx& c) {
    return tParamsWrite{"LEDT" + std::to_string(c.P().LedTime), "LEDT"};
}

constexpr tWriteStep kWrite[] = {
    nullptr,         WriteResolution, WritePreset,    WriteTolerance, nullptr,    WriteWarning, WriteLocks,
    WriteOffMinutes, WriteFactor,     WriteActiveSet, WriteDirection, WriteScale, WriteLedTime};

// With ChangedStepsOnly, only items that differ are exchanged after the first read, and steps
// advance through NextStepBySets.
constexpr tParamsFamily kFamily{
    .Read = kRead,
    .Write = kWrite,
    .ChangedStepsOnly = true,
    .RefusalEndsRead = true,
    .NextWriteStep = NextStepBySets,
};

}  // namespace

const tParamsFamily& ExtendedParamsFamily() {
    return kFamily;
}

}  // namespace quorix
