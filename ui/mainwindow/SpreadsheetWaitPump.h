#pragma once

#include <functional>

#include "platform/spreadsheet/SpreadsheetWait.h"

namespace quorix {

// The windows' side of a spreadsheet call that is pending on the thread that
// owns the connection: the main thread keeps handling the windows' events
// (keys, clicks, timers, closing), the main window is told when the operator
// should see that the program waits for the spreadsheet, and the program's
// end gives the call up instead of waiting for an application that does not
// answer. Main thread only.
class SpreadsheetWaitPump final : public SpreadsheetWait {
  public:
    // Told true when a call has been pending for a moment, false when it ends.
    void setOnWaiting(std::function<void(bool)> onWaiting) { onWaiting_ = std::move(onWaiting); }
    // The pending call fails at once (the program ends).
    void giveUp() { giveUp_ = true; }
    bool waiting() const { return waiting_; }

    void waitingBegins() override;
    void pump() override;
    bool abandoned() override;
    void waitingEnds() override;

  private:
    std::function<void(bool)> onWaiting_;
    bool waiting_ = false;
    bool giveUp_ = false;
};

}  // namespace quorix
