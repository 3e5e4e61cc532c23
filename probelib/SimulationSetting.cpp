/*
 * Locates the user's settings file and reads the probe simulation mode from it, reading at most
 * the first 64 KiB and accepting only a whole decimal 1, 2 or 3; anything else gives 0.
 */
#include "probelib/SimulationSetting.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "probelib/ProbeIni.h"

namespace quorix {

std::string probeSettingsFile() {
    std::string base;
    // XDG_CONFIG_HOME counts only when it is an absolute path, else HOME/.config is used; with
    // neither, the empty path makes readProbeSimulationMode return 0.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/zelbrin/zelbrin.ini";
}

int readProbeSimulationMode(const std::string& file) {
    if (file.empty()) return 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    // The setting is one short line; a huge file is not ours to read whole.
    std::string text;
    text.resize(64 * 1024);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::string value = readProbeIniValue(text, "ZELBRIN", "SimulationMode", 32);
    int mode = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mode);
    if (ec != std::errc() || end != value.data() + value.size()) return 0;
    return mode >= 1 && mode <= 3 ? mode : 0;
}

}  // namespace quorix
