#pragma once

#include <cstdint>
#include <string>

namespace quorix::driverpkg {

// What the preinstallers need of the system's driver installation: put a
// package in place, make it take effect, and tell the word size of the
// system. Result codes are those of DriverPackageCodes.h.
class DriverPackageLayer {
  public:
    virtual ~DriverPackageLayer() = default;

    // Checks the package description and puts its files in place.
    virtual std::uint32_t Preinstall(const std::string& descriptionPath, std::uint32_t flags) = 0;
    // Preinstalls, then makes the running system use the files (devices
    // already plugged in included). `needReboot` tells whether only a restart
    // gets them used.
    virtual std::uint32_t Install(const std::string& descriptionPath, std::uint32_t flags,
                                  bool& needReboot) = 0;
    // True for a 64-bit build, and for a 32-bit build on a 64-bit kernel.
    virtual bool RunsOn64BitSystem() const = 0;
};

}  // namespace quorix::driverpkg
