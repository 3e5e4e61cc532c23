#pragma once

// The amplifier's characteristic values: three characteristics, each with a
// length half and an angle half of master, nominal, tolerance and warning
// values. Its answers are parsed here and its write commands built, walking
// characteristic by characteristic; the exchange sends them.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/device/Device.h"

namespace quorix {

inline constexpr int kAmplifierCharacteristics = 3;

// One half (length or angle) of a characteristic.
struct rAmplifierHalf {
    std::string Meister1P;
    std::string Meister2P1;
    std::string Meister2P2;
    std::string Nenn;
    std::string Tol0;
    std::string Tol1;
    std::string TolW0;
    std::string TolW1;
    friend bool operator==(const rAmplifierHalf&, const rAmplifierHalf&) = default;
};

struct rDeviceParamsK7305 {
    tValUnit ValUnitLaenge = vuMm;
    rFormat FormatLaenge;
    rFormat FormatWinkel;
    // [characteristic 0..2][0 length, 1 angle]
    std::array<std::array<rAmplifierHalf, 2>, kAmplifierCharacteristics> Merkmal{};
    // Field by field, never bytewise: texts and formats compare by value.
    friend bool operator==(const rDeviceParamsK7305&, const rDeviceParamsK7305&) = default;
};

// The read command of step 0 to 3 ("MASTER?", "NOMINAL?", "TOL?", "TOLW?").
std::string_view AmplifierReadCommand(int step);

// One answer part of a read at `step`; `subStep` counts the master lines.
// A part without characteristic number changes nothing.
void ScanK7305ParamsAntwort(std::string_view part, int step, int& subStep, rDeviceParamsK7305& params);

// Where a write walk stands: characteristic 1 to 3, half 0 length / 1 angle,
// item 0 master, 1 nominal, 2 tolerance, 3 warning limits.
struct tAmplifierWalk {
    int Merkmal = 1;
    int MmDeg = 0;
    int SubStep = 0;
    bool Done() const { return Merkmal > kAmplifierCharacteristics; }
};

// A value text the amplifier can be sent: a number ("," or "." as point).
bool IsAmplifierNumber(std::string_view text);

// The command of the item the walk stands at, when its texts differ from
// `old` and each of its values is a number (an item with a text that is no
// number is not written: the amplifier would take a malformed command).
std::optional<std::string> K7305SetCommand(const tAmplifierWalk& walk, const rDeviceParamsK7305& params,
                                           const rDeviceParamsK7305& old);
// The walk's next item.
void NextK7305Step(tAmplifierWalk& walk);

// A value for a write command: "," as ".", a sign in front, a blank before.
std::string AmplifierValue(std::string_view text);

}  // namespace quorix
