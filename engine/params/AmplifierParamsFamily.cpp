// The amplifier (K7305): its reads are four commands whose answers come in
// several parts, its writes walk characteristic by characteristic; both
// are built and parsed in AmplifierParams. A refused item is shown and the
// walk goes on.

#include "engine/device/Device.h"
#include "engine/params/AmplifierParams.h"
#include "engine/params/ParamsFamily.h"
#include "engine/params/ParamsFieldText.h"
#include "engine/valuetext/MwStrFormat.h"
#include "engine/workers/WorkerReports.h"

namespace quorix {

namespace {

constexpr std::int32_t kErrDeviceError = 107;

std::optional<std::string> Ask(const tParamsFamily&, tParamsStepCtx& c) {
    // Each command's answer parts are counted from the first.
    c.D.AktParamsSubStep = 0;
    const std::string_view cmd = AmplifierReadCommand(c.D.AktParamsStep);
    if (cmd.empty()) return std::nullopt;
    return std::string(cmd);
}

void Take(const tParamsFamily&, tParamsStepCtx& c, std::string_view part) {
    c.Line(": DoGetDeviceParams \"" + std::string(part) + "\"");
    ScanK7305ParamsAntwort(part, c.D.AktParamsStep, c.D.AktParamsSubStep, c.Images.DeviceParamsK7305);
}

bool WriteLeft(tParamsStepCtx& c) {
    return !c.Walk.Done();
}

std::optional<tParamsWrite> WriteCommand(const tParamsFamily&, tParamsStepCtx& c) {
    auto cmd = K7305SetCommand(c.Walk, c.Images.DeviceParamsK7305, c.Images.DeviceParamsK7305Old);
    if (!cmd) return std::nullopt;
    return tParamsWrite{std::move(*cmd), {}};
}

void NextWriteStep(tParamsStepCtx& c) {
    NextK7305Step(c.Walk);
}

tWriteAnswered WriteAnswered(tParamsStepCtx& c, std::string_view) {
    const std::string& answer = c.D.AktAntwort;
    if (HasParamText(answer, "ERR")) {
        // The amplifier refused this item ("ERR6"): shown, and the walk
        // goes on with the next one.
        PostDeviceError(c.D, c.Idx, c.Env, kErrDeviceError, std::string(TrimMwStr(answer)));
    }
    return tWriteAnswered::NextStep;
}

constexpr tParamsFamily kFamily{
    .Ask = Ask,
    .Take = Take,
    .WriteLeft = WriteLeft,
    .WriteCommand = WriteCommand,
    .NextWriteStep = NextWriteStep,
    .WriteAnswered = WriteAnswered,
};

}  // namespace

const tParamsFamily& AmplifierParamsFamily() {
    return kFamily;
}

}  // namespace quorix
