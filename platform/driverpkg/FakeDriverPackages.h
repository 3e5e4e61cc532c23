#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/driverpkg/DriverPackageLayer.h"

namespace quorix::driverpkg {

// Stands in for the system's driver installation: answers with the results
// it is given and records the calls ("Preinstall <path> <flags hex>").
class FakeDriverPackages final : public DriverPackageLayer {
  public:
    std::uint32_t Preinstall(const std::string& path, std::uint32_t flags) override {
        calls.push_back("Preinstall " + path + " " + hex(flags));
        return preinstallResult;
    }
    std::uint32_t Install(const std::string& path, std::uint32_t flags, bool& needReboot) override {
        calls.push_back("Install " + path + " " + hex(flags));
        needReboot = reboot;
        return installResult;
    }
    bool RunsOn64BitSystem() const override { return on64; }

    std::uint32_t preinstallResult = 0;
    std::uint32_t installResult = 0;
    bool reboot = false;
    bool on64 = true;
    std::vector<std::string> calls;

  private:
    static std::string hex(std::uint32_t value) {
        constexpr char digits[] = "0123456789ABCDEF";
        std::string text;
        do {
            text.insert(text.begin(), digits[value & 0xF]);
            value >>= 4;
        } while (value != 0);
        return text;
    }
};

}  // namespace quorix::driverpkg
