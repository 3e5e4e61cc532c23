// The 730HKR: one preset, direction, factor, the key lock as a bit and the
// analogue scale. Its answers are taken as they come, with or without the
// command's word, and its read commands go out in one write.

#include "engine/device/Device.h"
#include "engine/params/ParamsFamily.h"
#include "engine/valuetext/DeviceValueText.h"

namespace quorix {

namespace {

void TakePreset(tParamsStepCtx& c, std::string_view text) {
    rPresetTol& first = c.P().PresetTol[0];
    first.Preset = ParamText(text);
    DetectValueFormat(c.D, first.Preset, first.Format);
}

void TakeDirection(tParamsStepCtx& c, std::string_view text) {
    if (text.size() == 1) c.P().Direction = text[0];
}

void TakeFactor(tParamsStepCtx& c, std::string_view text) {
    c.P().Faktor = ParamText(text);
}

// "0" locks the keys: bit 0 of the first lock byte.
void TakeKeyLock(tParamsStepCtx& c, std::string_view text) {
    if (text.size() != 1) return;
    std::string& locks = c.P().SperrBytes;
    if (locks.empty()) locks = "0";
    auto b = static_cast<unsigned char>(locks[0]);
    b = text == "0" ? static_cast<unsigned char>(b | 1u) : static_cast<unsigned char>(b & ~1u);
    locks[0] = static_cast<char>(b);
}

void TakeScale(tParamsStepCtx& c, std::string_view text) {
    c.P().Scale = text == "ON" ? 1 : 0;
}

// The lock byte is built from the answer's bit alone.
void ClearLocks(rDeviceParams& p) {
    p.SperrBytes = "0";
}

constexpr tParamsReadStep kRead[] = {
    {.Ask = "UNI?", .Take = TakeUnitIfNamed},
    {.Ask = "PRE?", .Take = TakePreset},
    {.Ask = "CHA?", .Echo = "CHA", .Take = TakeDirection},
    {.Ask = "MUL?", .Take = TakeFactor},
    {.Ask = "KEY?", .Echo = "KEY", .Take = TakeKeyLock, .BeforeAsk = ClearLocks},
    {.Ask = "ANA?", .Echo = "ANA ", .Take = TakeScale},
};

std::optional<tParamsWrite> WriteDirection(tParamsStepCtx& c) {
    if (c.P().Direction == c.Old().Direction) return std::nullopt;
    return tParamsWrite{std::string("CHA") + c.P().Direction, "CHA"};
}

std::optional<tParamsWrite> WriteFactor(tParamsStepCtx& c) {
    if (c.P().Faktor == c.Old().Faktor) return std::nullopt;
    return tParamsWrite{"MUL " + c.P().Faktor, "MUL"};
}

std::optional<tParamsWrite> WriteKeyLock(tParamsStepCtx& c) {
    const std::string& locks = c.P().SperrBytes;
    if (locks == c.Old().SperrBytes) return std::nullopt;
    const bool locked = !locks.empty() && (static_cast<unsigned char>(locks[0]) & 1u);
    return tParamsWrite{locked ? "KEY0" : "KEY1", "KEY"};
}

std::optional<tParamsWrite> WriteScale(tParamsStepCtx& c) {
    if (c.P().Scale == c.Old().Scale) return std::nullopt;
    return tParamsWrite{c.P().Scale == 1 ? "ANA ON" : "ANA OFF", "ANA"};
}

constexpr tWriteStep kWrite[] = {nullptr,     WriteFirstPreset, WriteDirection,
                                 WriteFactor, WriteKeyLock,     WriteScale};

constexpr tParamsFamily kFamily{
    .Read = kRead,
    .Write = kWrite,
    .EchoOptional = true,
    .WholeReads = true,
};

}  // namespace

const tParamsFamily& Hkr730ParamsFamily() {
    return kFamily;
}

}  // namespace quorix
