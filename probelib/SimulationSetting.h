#pragma once

#include <string>

namespace quorix {

// The user's simulation mode for the probe library: a small INI file,
// $XDG_CONFIG_HOME/zelbrin/zelbrin.ini (or ~/.config/zelbrin/zelbrin.ini),
// key SimulationMode in section [ZELBRIN]. 1, 2 or 3 select a simulation
// mode; anything else, or no file, means none (0).
std::string probeSettingsFile();
int readProbeSimulationMode(const std::string& file);

}  // namespace quorix
