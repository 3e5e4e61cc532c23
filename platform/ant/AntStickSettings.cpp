/*
 * Reads the ANT stick settings from the environment over the defaults of AntStickSettings, and
 * turns them into one tty path per stick. Explicit device paths win over the USB scan.
 */
#include "platform/ant/AntStickSettings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quorix {

AntStickSettings AntStickSettings::fromEnvironment() {
    AntStickSettings settings;
    if (const char* devices = std::getenv("QUORIX_ANT_DEVICES"); devices && *devices) {
        std::string_view text(devices);
        while (!text.empty()) {
            const std::size_t comma = text.find(',');
            // Empty entries are dropped, so "a,,b" gives two paths and b becomes stick 1.
            if (const auto path = text.substr(0, comma); !path.empty())
                settings.devicePaths.emplace_back(path);
            if (comma == std::string_view::npos) break;
            text.remove_prefix(comma + 1);
        }
    }
    if (const char* ids = std::getenv("QUORIX_ANT_USB_IDS"); ids && *ids) {
        // test_and_set returns false only on its first call, so the warning is printed at most
        // once per process.
        static std::atomic_flag told;  // once per process: the stick count is asked for every second
        // An invalid list leaves the default ids in place.
        if (auto parsed = parseAntUsbIds(ids))
            settings.usbIds = std::move(*parsed);
        else if (!told.test_and_set())
            std::fprintf(
                stderr,
                "quorix-ant: QUORIX_ANT_USB_IDS is not a list of vvvv:pppp ids; using the defaults\n");
    }
    if (const char* root = std::getenv("QUORIX_ANT_SYSFS"); root && *root) settings.sysfsRoot = root;
    return settings;
}

std::vector<std::string> AntStickSettings::stickPaths() const {
    if (!devicePaths.empty()) return devicePaths;
    std::vector<std::string> paths;
    // A scanned name such as ttyUSB0 becomes /dev/ttyUSB0 under devRoot.
    for (const auto& name : scanAntTtys(sysfsRoot, usbIds)) paths.push_back((devRoot / name).string());
    return paths;
}

}  // namespace quorix
