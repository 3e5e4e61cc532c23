#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/AtomicFile.h"
#include "platform/serial/ComPortMap.h"

namespace quorix {

// PORTS.INI in the data folder tells which device each COM number stands
// for: section [COM], keys "COM1" to "COM256", each a device path.

// Why PORTS.INI was not written. This layer has no language: the reasons of
// our own are said in the operator's language by their kind above it; `text`
// is the English reason for the log. A file that cannot be read or written
// is said by its step (`file`), with the system's error text as it is.
struct ComPortMapRefusal {
    enum class Kind { FileError, NoSuchComNumber, NotAbsolutePath, NoComNumberFree };
    Kind kind = Kind::FileError;
    // The number or the path refused (empty for the other kinds).
    std::string detail;
    std::string text;
    // FileError: the step, the file and the system's error text.
    FileFailure file;
};

// The PORTS.INI of a folder (found ignoring case, "PORTS.INI" when absent).
std::string PortsIniPath(const std::string& dataDir);

// Rebuilds the map from the [COM] section of the folder's PORTS.INI.
// Entries that are not understood are logged and skipped; a missing file
// maps no number. False when the file cannot be looked up (the folder
// cannot be listed, a link loops) or exists but cannot be read: the map
// stays as it was (the numbers read before).
bool LoadComPortMap(ComPortMap& map, const std::string& dataDir);
// The process-wide map from the PORTS.INI of the data folder.
bool LoadComPortMap();
// The process-wide map read again from the PORTS.INI of dataDir, so that a
// change made in the COM settings or by hand counts from the next rebuild of
// the device set on; a file that cannot be read is logged and leaves the map
// as it was (false). Nothing happens without a data folder.
bool ReloadComPortMap(const std::string& dataDir);

// The COM number the device at path stands for in the process-wide map;
// a device without one is given the lowest free number from `lowest` on,
// entered in the PORTS.INI of dataDir (and the map read again). None when
// no number is free or the file cannot be written; `why` (when given) then
// says which, for the operator.
std::optional<int> ComNumberForDevice(const std::string& dataDir, const std::string& path, int lowest = 3,
                                      ComPortMapRefusal* why = nullptr);

// Enters path as COM number com in the folder's PORTS.INI (an empty path
// removes the entry). False for a number outside 1..256, a path that is not
// absolute, or a file that cannot be looked up, read or written; `why`
// (when given) then holds the reason.
bool WriteComPortEntry(const std::string& dataDir, int com, std::string_view path,
                       ComPortMapRefusal* why = nullptr);
// The same for several numbers in one write of the file: every entry is
// written or none is (nothing when one of them is not valid).
bool WriteComPortEntries(const std::string& dataDir, const std::map<int, std::string>& entries,
                         ComPortMapRefusal* why = nullptr);

}  // namespace quorix
