#pragma once

namespace quorix {

// Number of emulated interface boxes, and of box channels a device can
// deliver to (one per box).
inline constexpr int kBoxCount = 8;

}  // namespace quorix
