#pragma once

#include <cstdint>

namespace quorix::preinstaller {

// The constants that make one source four programs: which driver package a
// build installs, with which flags and texts, and which program takes over
// when a 32-bit build meets a 64-bit system. Paths are relative to the
// program's own folder.
struct PreinstallerBuild {
    const char* preinstallText;
    const char* installText;
    const char* packageOn64BitSystem;
    const char* packageOn32BitSystem;
    std::uint32_t preinstallFlags;
    const char* handOverProgram;
};

// The ANT stick (Drevano32, Drevano64).
inline constexpr PreinstallerBuild kAntBuild{"Preinstall ANT-Drivers",
                                             "Install ANT-Drivers",
                                             "/ANT_LibUsb.inf",
                                             "/ANT_LibUsb.inf",
                                             0x12,
                                             "/Drevano64"};
// The FTDI cables (Tapvexa32, Tapvexa64).
inline constexpr PreinstallerBuild kFtdiBuild{"Preinstall FTDI-Drivers",
                                              "Install FTDI-Drivers",
                                              "/x64/FTDIBUS.inf",
                                              "/x86/FTDIBUS.inf",
                                              0x13,
                                              "/Tapvexa64"};

// Install flags: silent, the reboot flag returned.
inline constexpr std::uint32_t kInstallFlags = 0x02;

}  // namespace quorix::preinstaller
