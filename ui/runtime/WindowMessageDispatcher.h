#pragma once

#include <cstdint>
#include <functional>

#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "ui/runtime/MainWindowHandlers.h"

namespace quorix {

// What the guards need to know at the moment a message is handled.
struct DispatchState {
    bool closing = false;     // shut-down has begun or the session ends
    bool allStopped = false;  // the device set is being built or cleared
    int deviceCount = 0;
    std::uint64_t generation = 0;  // of the current device set
};

// Routes a posted message to its handler after the guards: nothing once
// closing (tray messages excepted), nothing while the device set is rebuilt
// (lamp states, keys and tray excepted), no device number outside the set and
// nothing from an earlier device set. Unknown numbers are ignored. A
// handler's failure is logged to `diag` and ends there, so one bad message
// never takes the window down.
class WindowMessageDispatcher {
  public:
    WindowMessageDispatcher(MainWindowHandlers& handlers, std::function<DispatchState()> state,
                            DiagLog& diag = FrmDiag())
        : handlers_(handlers), state_(std::move(state)), diag_(diag) {}

    // True when a handler was called.
    bool dispatch(const WindowMessage& m);

  private:
    MainWindowHandlers& handlers_;
    std::function<DispatchState()> state_;
    DiagLog& diag_;
};

}  // namespace quorix
