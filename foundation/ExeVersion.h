#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorix {

struct rExeVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t micro = 0;
    std::int32_t nano = 0;
    bool operator==(const rExeVersion&) const = default;
};

// The program's version numbers, fixed when it is built.
void GetExeVersion(rExeVersion& version);

// The date shown behind the version: fixed, not the build time.
inline constexpr std::string_view kVersionDateText = "01.10.2025";

// major.minor-micro, " Beta (nano)" when nano > 0, then " / " and the date.
std::string MakeExeVersionStr(const rExeVersion& version);

}  // namespace quorix
