#pragma once

#include <utility>

#include "ui/devicelist/FlagGuard.h"

namespace quorix {

// A dialog, a file chooser or a question runs the main loop while it is
// open: the hardware watch waits for its end (`watchMayRebuild` cleared
// meanwhile) and rebuilds at its first tick after, so no rebuild frees what
// the dialog shows. The flag comes back whatever the dialog does.
template <class Dialog>
decltype(auto) WithWatchWaiting(bool& watchMayRebuild, Dialog&& dialog) {
    const FlagGuard noWatch(watchMayRebuild, false);
    return std::forward<Dialog>(dialog)();
}

}  // namespace quorix
