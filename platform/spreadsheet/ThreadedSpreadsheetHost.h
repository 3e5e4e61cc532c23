#pragma once

#include <chrono>
#include <memory>

#include "platform/spreadsheet/Spreadsheet.h"
#include "platform/spreadsheet/SpreadsheetWait.h"

namespace quorix {

struct ThreadedSpreadsheetOptions {
    // How long one call may take before the caller gives up on it. A connect
    // may start the application, which has a start bound of its own below
    // it: while the inner host says it is starting, a connect waits on.
    std::chrono::milliseconds callBound{30000};
    // A call pending longer than this is shown to the operator as waiting.
    std::chrono::milliseconds waitingShownAfter{250};
    // How long the end of the host waits for its thread; a thread caught in
    // a call to an application that does not answer is left behind, at once
    // when a call has already been given up.
    std::chrono::milliseconds stopBound{2000};
};

// Runs every call into a spreadsheet application on one thread that owns
// the connection, so that an application that stops answering (stopped,
// or showing a dialog of its own) holds that thread and never the caller's.
// The caller waits for each call through its SpreadsheetWait, at most
// callBound. A call that was given up (bound or abandoned) fails with
// SpreadsheetError; until the application has answered it, every further
// call fails at once with the same reason, instead of queueing behind it.
//
// The objects handed out (application, workbooks, sheets) forward to the
// owner thread as well and are released there; the calling thread must be
// one and the same, and they must be dropped before the host.
class ThreadedSpreadsheetHost final : public SpreadsheetHost {
  public:
    ThreadedSpreadsheetHost(std::shared_ptr<SpreadsheetHost> inner, ThreadedSpreadsheetOptions options = {});
    ~ThreadedSpreadsheetHost() override;
    ThreadedSpreadsheetHost(const ThreadedSpreadsheetHost&) = delete;
    ThreadedSpreadsheetHost& operator=(const ThreadedSpreadsheetHost&) = delete;

    // Null: the caller simply waits. The wait must outlive the host or be
    // taken away before it ends.
    void setWait(SpreadsheetWait* wait);

    SpreadsheetConnection connect() override;

    // True while a call of the caller is pending (also seen from work run by
    // SpreadsheetWait::pump()).
    bool callPending() const;
    // True while a call that was given up still holds the owner thread.
    bool stuck() const;

    struct Core;

  private:
    std::shared_ptr<Core> core_;
};

}  // namespace quorix
