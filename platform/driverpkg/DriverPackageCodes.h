#pragma once

#include <cstdint>

namespace quorix::driverpkg {

// Result codes of the driver-package layer. They keep the numbers of the
// installation framework the preinstallers were written for, because the
// programs print them and return them as their exit code.
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kGeneralFailure = 31;
inline constexpr std::uint32_t kDiskFull = 112;
// The description has a line that is neither a section, a name nor a
// key=value pair.
inline constexpr std::uint32_t kGeneralSyntax = 0xE0000003;
inline constexpr std::uint32_t kSectionNotFound = 0xE0000101;
inline constexpr std::uint32_t kLineNotFound = 0xE0000102;
// A 32-bit caller on a 64-bit system: the 64-bit program has to do it.
inline constexpr std::uint32_t kInWow64 = 0xE0000235;

// Flags of the calls. The layer installs silently in every case, so only
// kRepair changes anything: files already in place are written anew even
// when they are equal.
inline constexpr std::uint32_t kRepair = 0x01;
inline constexpr std::uint32_t kSilent = 0x02;
inline constexpr std::uint32_t kLegacyMode = 0x10;

}  // namespace quorix::driverpkg
