#pragma once

// The emulated boxes' keys of a station file's [DEFAULT], read into and
// written from the program settings in use.

namespace quorix {

class TNewIniFile;
struct tProgramSettings;

void WriteStationBoxes(TNewIniFile& ini, const tProgramSettings& settings);
// A missing key keeps the value in use (the foot switch: empty).
void ReadStationBoxes(const TNewIniFile& ini, tProgramSettings& settings);

}  // namespace quorix
