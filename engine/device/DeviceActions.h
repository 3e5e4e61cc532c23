#pragma once

// The commands a device worker runs, and their names for the diagnostic log.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// Ordinal 30 is unused: stored files and posted messages already carry the
// numbers from 31 on, so the members after the gap keep their numbers.
enum tDeviceAction : std::uint8_t {
    daNone = 0,
    daAnforder1 = 1,
    daAnforder2 = 2,
    daAnforder3 = 3,
    daReset = 4,
    daDauerAnforder1 = 5,
    daDauerAnforder2 = 6,
    daDauerAnforder3 = 7,
    daDauerAnforderReset = 8,
    daStartReset = 9,
    daGetVersion = 10,
    daGetId = 11,
    daGetSerNr = 12,
    daGetDeviceType = 13,
    daNullen = 14,
    daNullenAnalog = 15,
    daPreset = 16,
    daAbsolut = 17,
    daMeister = 18,
    daResetExtrem = 19,
    daStart = 20,
    daStop = 21,
    daPause = 22,
    daAbbruch = 23,
    daSetTeileNr = 24,
    daSetSerNr = 25,
    daGetDeviceParams = 26,
    daSetDeviceParams = 27,
    daGetChangedDeviceParams = 28,
    daTest = 29,
    daMax = 31,
    daMin = 32,
    daDif = 33,
    daNor = 34,
    daSkip = 35,
};

static_assert(sizeof(tDeviceAction) == 1);

inline constexpr int kDeviceActionGap = 30;

template <>
struct EnumOrdinals<tDeviceAction> {
    static constexpr int kLast = daSkip;
};

template <>
constexpr bool IsMemberOrdinal<tDeviceAction>(long long ordinal) {
    return ordinal >= 0 && ordinal <= daSkip && ordinal != kDeviceActionGap;
}

// Indexed by ordinal. The slot of the gap holds a text of its own so that
// indexing by any byte up to daSkip stays inside the table.
inline constexpr std::array<std::string_view, daSkip + 1> ActionNames{
    "None",
    "Anforder1",
    "Anforder2",
    "Anforder3",
    "Reset",
    "DauerAnforder1",
    "DauerAnforder2",
    "DauerAnforder3",
    "DauerAnforderReset",
    "StartReset",
    "GetVersion",
    "GetId",
    "GetSerNr",
    "GetDeviceType",
    "Nullen",
    "Nullen Analoganzeige",
    "Preset",
    "Absolut",
    "Meister",
    "ResetExtrem",
    "Start",
    "Stop",
    "Pause",
    "Abbruch",
    "SetTeileNr",
    "SetSerNr",
    "GetDeviceParams",
    "SetDeviceParams",
    "GetChangedDeviceParams",
    "Test",
    "?",  // the unused ordinal 30
    "Max",
    "Min",
    "Dif",
    "Nor",
    "Skip",
};

inline constexpr std::string_view kUnknownActionName = "?";

// Name of an action for a log line. An action value is shared between
// threads and may come from a message, so a value outside the members gives
// a placeholder instead of reading past the table.
constexpr std::string_view ActionName(tDeviceAction action) {
    const auto ordinal = static_cast<unsigned>(action);
    if (!IsMemberOrdinal<tDeviceAction>(ordinal)) return kUnknownActionName;
    return ActionNames[ordinal];
}

}  // namespace quorix
