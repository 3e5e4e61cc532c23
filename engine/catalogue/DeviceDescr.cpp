/*
 * Clamps a stored count before viewing a fixed array, so a count of 12 on a 10-byte command yields
 * all 10 bytes and a negative count yields none.
 */
#include "engine/catalogue/DeviceDescr.h"

#include <algorithm>

namespace quorix {

std::string_view rDeviceDescr::SepChars() const {
    const auto n = static_cast<std::size_t>(std::clamp(AntwortSepCnt, 0, static_cast<int>(kMaxSepChars)));
    return {AntwortSepChars.data(), n};
}

std::span<const std::uint8_t> rDeviceDescr::UsedBytes(const t10BytesArray& bytes, int count) {
    const auto n = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(bytes.size())));
    return {bytes.data(), n};
}

}  // namespace quorix
