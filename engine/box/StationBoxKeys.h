#pragma once

// The emulated boxes' keys of a station file's [DEFAULT], read into and
// written from the program settings in use.

namespace quorix {

class TNewIniFile;
struct BoxSettings;
struct tProgramSettings;

// The emulated boxes' part of the program settings.
BoxSettings StationBoxes(const tProgramSettings& settings);

void WriteStationBoxes(TNewIniFile& ini, const tProgramSettings& settings);
// A missing key keeps the value in use (the foot switch: empty).
void ReadStationBoxes(const TNewIniFile& ini, tProgramSettings& settings);

}  // namespace quorix
