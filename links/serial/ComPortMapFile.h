#pragma once

#include <string>
#include <string_view>

#include "platform/serial/ComPortMap.h"

namespace quorix {

// PORTS.INI in the data folder tells which device each COM number stands
// for: section [COM], keys "COM1" to "COM256", each a device path.

// The PORTS.INI of a folder (found ignoring case, "PORTS.INI" when absent).
std::string PortsIniPath(const std::string& dataDir);

// Rebuilds the map from the defaults and the [COM] section of the folder's
// PORTS.INI. Entries that are not understood are logged and skipped; a
// missing file leaves the defaults. False when the file exists but cannot be
// read (the defaults are in force then).
bool LoadComPortMap(ComPortMap& map, const std::string& dataDir);
// The process-wide map from the PORTS.INI of the data folder.
bool LoadComPortMap();

// Enters path as COM number com in the folder's PORTS.INI (an empty path
// removes the entry). False for a number outside 1..256, a path that is not
// absolute, or a file that cannot be read or written.
bool WriteComPortEntry(const std::string& dataDir, int com, std::string_view path);

}  // namespace quorix
