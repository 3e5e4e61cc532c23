/*
 * Copies the box settings between the parallel per-box arrays of tProgramSettings and a
 * BoxSettings, so the same INI reading and writing serves station files.
 */
#include "engine/box/StationBoxKeys.h"

#include "engine/box/BoxSettings.h"
#include "engine/settings/ProgramSettings.h"
#include "foundation/NewIniFile.h"

namespace quorix {

BoxSettings StationBoxes(const tProgramSettings& s) {
    BoxSettings b;
    // The loop stops at the shorter of the two sizes. Boxes beyond VirtualCom.size() keep the
    // BoxSettings defaults of COM b+3, inactive.
    for (std::size_t i = 0; i < b.box.size() && i < s.VirtualCom.size(); ++i) {
        b.box[i].virtualCom = s.VirtualCom[i];
        b.box[i].virtualComActive = s.VirtualComActive[i];
        b.box[i].virtualComBoxType = s.VirtualComBoxType[i];
        b.box[i].virtualComSwitch = s.VirtualComSwitch[i];
    }
    return b;
}

void WriteStationBoxes(TNewIniFile& ini, const tProgramSettings& settings) {
    WriteBoxSettings(ini, StationBoxes(settings));
}

void ReadStationBoxes(const TNewIniFile& ini, tProgramSettings& settings) {
    // The settings in use are passed as defaults, so a key missing from the station file leaves
    // that value unchanged, except the foot switch, which becomes empty.
    const BoxSettings b = ReadBoxSettings(ini, StationBoxes(settings));
    for (std::size_t i = 0; i < b.box.size() && i < settings.VirtualCom.size(); ++i) {
        settings.VirtualCom[i] = b.box[i].virtualCom;
        settings.VirtualComActive[i] = b.box[i].virtualComActive;
        settings.VirtualComBoxType[i] = b.box[i].virtualComBoxType;
        settings.VirtualComSwitch[i] = b.box[i].virtualComSwitch;
    }
}

}  // namespace quorix
