#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ant/AntUsbScan.h"

namespace quorix {

// Where the ANT library finds its sticks. The library is bound by a fixed C
// interface that has no room for settings, so they come from the environment
// of the program:
//   QUORIX_ANT_DEVICES  comma-separated tty paths, one per stick number; when
//                       set, no USB scan is made (simulators, odd adapters)
//   QUORIX_ANT_USB_IDS  "vvvv:pppp,..." ids of the sticks to look for
//   QUORIX_ANT_SYSFS    root of sysfs for the scan (default /sys)
struct AntStickSettings {
    std::vector<std::string> devicePaths;
    std::vector<AntUsbId> usbIds = defaultAntUsbIds();
    std::filesystem::path sysfsRoot = "/sys";
    std::filesystem::path devRoot = "/dev";

    static AntStickSettings fromEnvironment();

    // The tty path of every stick, stick number = index.
    std::vector<std::string> stickPaths() const;
};

}  // namespace quorix
