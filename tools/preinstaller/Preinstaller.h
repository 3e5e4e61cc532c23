#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "platform/driverpkg/DriverPackageLayer.h"
#include "tools/preinstaller/PreinstallerBuild.h"

namespace quorix::preinstaller {

// Everything the run touches besides the driver layer: the console, the
// pause that leaves the console readable, and the start of the 64-bit
// program (true when it started; never waited for).
struct PreinstallerIo {
    std::ostream& out;
    std::function<void(std::chrono::milliseconds)> pause;
    std::function<bool(const std::string& program)> startProgram;
};

// Pause after the last lines, so that a console window opened just for the
// program can be read before it closes.
inline constexpr std::chrono::milliseconds kReadPause{2000};

// Preinstalls and installs the build's driver package found in `exeDir`
// (no trailing "/"), printing each step; returns the last result code.
std::uint32_t PreinstallerMain(const PreinstallerBuild& build, const std::string& exeDir,
                               driverpkg::DriverPackageLayer& layer, const PreinstallerIo& io);

// The result as upper-case hexadecimal without leading zeros ("E0000235").
std::string ResultHex(std::uint32_t result);

// A process exit status carries one byte: the result's low byte, except that
// a failure whose low byte is 0 ends with 255 so that it never reads as
// success.
int ExitStatusOf(std::uint32_t result);

// The folder of the running program (/proc/self/exe, up to its last "/",
// without it).
std::string GetExeDirectory();

// Starts `program` with no arguments in a process of its own, without
// waiting for it; false when it could not be started.
bool StartDetached(const std::string& program);

}  // namespace quorix::preinstaller
