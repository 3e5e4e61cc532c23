#pragma once

// Calls before the data module or the device list window exist, or after
// they have gone, land on these and do nothing; a failure caught in a step
// becomes a log text.

#include <exception>
#include <string>

#include "ui/startup/DeviceListWindow.h"
#include "ui/startup/StartupEngine.h"

namespace quorix {

inline StartupEngine& NoStartupEngine() {
    static StartupEngine none;
    return none;
}

inline DeviceListWindow& NoDeviceListWindow() {
    static DeviceListWindow none;
    return none;
}

inline std::string FailureText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace quorix
