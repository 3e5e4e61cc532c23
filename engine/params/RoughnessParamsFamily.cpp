// The roughness tester: the unit, then every characteristic it reports as
// one set (name, two limits, unit text). It is also read over its
// Bluetooth port, always from an empty image, and written in one command
// that lists the changed characteristics; any answer ends that write.

#include "engine/device/Device.h"
#include "engine/params/DeviceParamsExchange.h"
#include "engine/params/ParamsFamily.h"
#include "engine/valuetext/DeviceValueText.h"
#include "foundation/Clock.h"

namespace quorix {

std::string DemoRoughnessAnswer() {
    std::string text = "Ra 0.0 1.21 \xB5m";
    for (int k = 2; k <= 30; ++k) {
        text += ";Rsk 0.0 " + std::to_string(k) + ".0";
        if (k != 25) text += " %";
    }
    return text + "\r";
}

namespace {

// One characteristic: name, two values, a unit.
void TakeCharacteristic(tParamsStepCtx& c, std::string_view part) {
    rDeviceParams& p = c.P();
    if (part.empty()) return;
    if (p.PresetTolCount >= kPresetTolSets) return;  // the image holds no more
    rPresetTol& set = p.PresetTol[static_cast<std::size_t>(p.PresetTolCount)];
    std::string_view rest = part;
    auto token = [&rest]() {
        const std::size_t b = rest.find(' ');
        std::string_view t = rest.substr(0, b);
        rest = b == std::string_view::npos ? std::string_view{} : rest.substr(b + 1);
        return t;
    };
    set.Name = ParamText(token());
    const std::string tol0(token());
    const std::string tol1(token());
    set.UnitText = ParamText(rest);
    set.Format = rFormat{12, 6, false, 0.0, 0.0};
    c.D.ValueFormat.Update([](tValueFormat& f) { f.DecSep = '.'; });
    set.Tol0 = ParamText(FormatValueString(c.D, true, tol0, set.Format).Text);
    set.Tol1 = ParamText(FormatValueString(c.D, true, tol1, set.Format).Text);
    ++p.PresetTolCount;
}

constexpr tParamsReadStep kRead[] = {
    {.Ask = "UN?", .Take = TakeUnit},
    {.Ask = "TOL?", .Take = TakeCharacteristic},
};

// The changed characteristics in one command ("TOL Ra 0.1 1.5 M;Rz ...").
std::optional<tParamsWrite> WriteCharacteristics(tParamsStepCtx& c) {
    const rDeviceParams& p = c.P();
    const char* unit = c.D.ValueFormat.Get().ValUnit == vuInch ? "I" : "M";
    std::string list;
    for (int s = 0; s < std::min(p.PresetTolCount, kPresetTolSets); ++s) {
        const rPresetTol& now = p.PresetTol[static_cast<std::size_t>(s)];
        const rPresetTol& was = c.Old().PresetTol[static_cast<std::size_t>(s)];
        if (SameParamNumber(now.Tol0, was.Tol0) && SameParamNumber(now.Tol1, was.Tol1)) continue;
        const auto v0 = c.V(now.Tol0, now.Format);
        const auto v1 = c.V(now.Tol1, now.Format);
        if (!v0 || !v1) continue;
        if (!list.empty()) list += ";";
        list += now.Name + " " + *v0 + " " + *v1 + " " + unit;
    }
    if (list.empty()) return std::nullopt;
    return tParamsWrite{"TOL " + list, "TOL"};
}

constexpr tWriteStep kWrite[] = {WriteCharacteristics};

tWriteAnswered AnyAnswerEnds(tParamsStepCtx&, std::string_view) {
    return tWriteAnswered::Done;
}

// Demonstration without a roughness tester: its answer is read as if it
// had come.
bool DemoAnswer(tParamsStepCtx& c) {
    if (c.D.AktParamsStep != 1) return false;
    c.D.sKomplettAntwort += DemoRoughnessAnswer();
    c.D.AnforderStartTick = c.Now();
    return true;
}

constexpr tParamsFamily kFamily{
    .Read = kRead,
    .Write = kWrite,
    .ReadsOverBluetooth = true,
    .ClearsEveryRead = true,
    .WriteAnswered = AnyAnswerEnds,
    .AnswersItself = DemoAnswer,
};

}  // namespace

const tParamsFamily& RoughnessParamsFamily() {
    return kFamily;
}

}  // namespace quorix
