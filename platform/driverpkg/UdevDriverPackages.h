#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/driverpkg/DriverPackageLayer.h"

namespace quorix::driverpkg {

struct DriverPackage;

// The driver-package layer on Linux: a package's udev rules are copied into
// <root>/etc/udev/rules.d/; installing also tells the running udev about them
// (reload the rules, then trigger the package's devices, so a stick already
// plugged in gets its rights at once). No restart is ever needed.
class UdevDriverPackages final : public DriverPackageLayer {
  public:
    // Runs a program with arguments (no shell) and waits for it; the exit
    // status, or -1 when it could not be started or did not end in time.
    using CommandRunner = std::function<int(const std::vector<std::string>& argv)>;

    struct Options {
        std::string root = "/";
        // Tell the running udev. Off for a root that no udev serves (an
        // image being prepared, a test folder).
        bool reloadUdev = true;
        CommandRunner runCommand;  // empty: RunCommand below
        std::string udevadm = "/usr/bin/udevadm";
    };

    explicit UdevDriverPackages(Options options);

    std::uint32_t Preinstall(const std::string& descriptionPath, std::uint32_t flags) override;
    std::uint32_t Install(const std::string& descriptionPath, std::uint32_t flags, bool& needReboot) override;
    bool RunsOn64BitSystem() const override;

    // The folder the rules go to.
    std::string RulesFolder() const;

    // Spawns argv[0] (an absolute path) and waits at most `bound`; a program
    // still running then is killed and counts as failed.
    static int RunCommand(const std::vector<std::string>& argv,
                          std::chrono::milliseconds bound = std::chrono::seconds(60));

  private:
    std::uint32_t putFiles(const std::string& descriptionPath, std::uint32_t flags, DriverPackage& package);
    bool thirtyTwoBitCallerOn64BitSystem() const;

    Options options_;
};

}  // namespace quorix::driverpkg
