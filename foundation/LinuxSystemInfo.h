#pragma once

#include <functional>
#include <string>

#include "foundation/SystemInfo.h"

namespace quorix {

// SystemInfo on Linux:
// - SERIALCOMM: the serial ports in sysfs (/sys/class/tty/*) that have a
//   device behind them, each named as the original platform's driver would
//   name it: cp210x bridges "\Device\Silabser<n>", Bluetooth rfcomm ports
//   "\Device\BthModem<n>", FTDI "\Device\VCP<n>", CDC ACM "\Device\USBSER<nnn>",
//   on-board ports "\Device\Serial<n>", others "\Device\<driver><n>"; the data
//   is "COM" + the number the COM port map gives the device ("/dev/ttyUSB0");
//   ports without a number are left out.
// - COM Name Arbiter\ComDB: the bitmap text kept in our own file.
// - no services (the list is empty).
class LinuxSystemInfo final : public SystemInfo {
  public:
    // The COM number of a device path, 0 when it has none.
    using ComNumberOf = std::function<int(const std::string& devicePath)>;

    LinuxSystemInfo(std::string sysfsRoot, std::string comDbFile, ComNumberOf comNumberOf);

    // /dev/ttyS<n> is COM<n+1>; nothing else has a number. Used until the
    // program's COM port map is wired in.
    static int defaultComNumber(const std::string& devicePath);

    bool GetRegValueList(RegRoot root, std::string_view keyPath,
                         std::vector<std::string>& list) const override;
    bool GetRegValueStr(RegRoot root, std::string_view keyPath, std::string_view valueName,
                        std::string& value) const override;
    void GetServiceList(std::vector<std::string>& list) const override { list.clear(); }

  private:
    std::vector<std::string> serialCommLines() const;

    std::string sysfsRoot_;
    std::string comDbFile_;
    ComNumberOf comNumberOf_;
};

}  // namespace quorix
