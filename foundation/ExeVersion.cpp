/*
 * Reports the version numbers fixed at build time and formats them, with the fixed date text, for
 * display.
 */
#include "foundation/ExeVersion.h"

#ifndef QUORIX_VERSION_MAJOR
// A build that defines no version numbers gets all four as 0.
#define QUORIX_VERSION_MAJOR 0
#define QUORIX_VERSION_MINOR 0
#define QUORIX_VERSION_MICRO 0
#define QUORIX_VERSION_NANO 0
#endif

namespace quorix {

void GetExeVersion(rExeVersion& version) {
    version =
        rExeVersion{QUORIX_VERSION_MAJOR, QUORIX_VERSION_MINOR, QUORIX_VERSION_MICRO, QUORIX_VERSION_NANO};
}

std::string MakeExeVersionStr(const rExeVersion& v) {
    std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "-" + std::to_string(v.micro);
    // Major 2, minor 5, micro 3, nano 4 gives "2.5-3 Beta (4)" before the date; nano 0 gives
    // "2.5-3".
    if (v.nano > 0) s += " Beta (" + std::to_string(v.nano) + ")";
    return s + " / " + std::string(kVersionDateText);
}

}  // namespace quorix
