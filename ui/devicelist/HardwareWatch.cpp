#include "ui/devicelist/HardwareWatch.h"

namespace quorix {

bool HardwareWatch::tick(const WatchTickInput& in) {
    if (in.noSrch || !in.autoRefresh) return false;
    seen_ = in.now;
    blueDatTestCnt_ = in.now.blueDat == built_.blueDat ? 0 : blueDatTestCnt_ + 1;
    const bool change = in.now.ant != built_.ant || in.now.ft != built_.ft ||
                        (in.now.blueDat != built_.blueDat && blueDatTestCnt_ > 3) || devicesChanged_;
    if (!change) return false;
    if (in.threadsSuspended || !in.doSrchDevices) {
        devicesChanged_ = true;
        return false;
    }
    devicesChanged_ = false;
    return true;
}

void HardwareWatch::rebuilt(std::vector<std::string>* changes) {
    const auto note = [&](const char* what, int from, int to) {
        if (changes && from != to)
            changes->push_back(std::string(what) + std::to_string(from) + " > " + std::to_string(to));
    };
    note("FT-Devices: ", built_.ft, seen_.ft);
    note("Tarvoplugs: ", built_.ant, seen_.ant);
    note("BlueDat Receivers: ", built_.blueDat, seen_.blueDat);
    built_ = seen_;
    blueDatTestCnt_ = 0;
}

}  // namespace quorix
