#pragma once

// What one step of a serial parameter exchange works on: the gauge, its
// worker's environment, the exchange's own copy of the images and the
// amplifier's write walk, with the small services every family's steps use
// (the current set, a value laid out for the gauge, sending a command).
// Built by the exchange under its lock for one call and never kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/params/AmplifierParams.h"
#include "engine/params/DeviceParams.h"
#include "engine/params/DeviceParamsStore.h"
#include "engine/workers/DeviceWorkEnv.h"

namespace quorix {

class tDevice;

struct tParamsStepCtx {
    tDevice& D;
    int Idx;
    tDeviceWorkEnv& Env;
    tParamsImages& Images;
    tAmplifierWalk& Walk;
    tDeviceParamsType T;

    rDeviceParams& P() { return Images.DeviceParams; }
    const rDeviceParams& Old() const { return Images.DeviceParamsOld; }
    // The set the steps stand at.
    rPresetTol& Set();
    // The set's number as the commands carry it ("1" to "3").
    std::string I() const;
    void Line(std::string_view text) const;
    void Post(std::uint32_t msg, std::int32_t w) const;
    std::uint64_t Now() const;
    // The value laid out for the gauge; none for a text that is no number,
    // so that no made-up value is written.
    std::optional<std::string> V(std::string_view value, const rFormat& format);
    // The unit word a write command ends with.
    std::string U() const;
    // Sends `cmd` and CR the way the link takes it.
    void Send(const std::string& cmd, bool wholeWrite);
};

}  // namespace quorix
