#pragma once

namespace quorix {

// What the calling thread does while a spreadsheet call it made is pending
// on the thread that owns the connection. The program's windows keep
// answering through pump(); a caller without windows (tests, tools) just
// waits. All methods run on the calling thread.
class SpreadsheetWait {
  public:
    virtual ~SpreadsheetWait() = default;

    // The call has been pending long enough for the operator to be told.
    virtual void waitingBegins() = 0;
    // Called over and over while the call is pending: the caller's other
    // work (window events, timers). Work that would make another spreadsheet
    // call must be put off: such a call fails at once.
    virtual void pump() = 0;
    // True once the caller gives up on the pending call (the program ends);
    // the call then fails. Each request to give up is answered once.
    virtual bool abandoned() = 0;
    // Ends what waitingBegins() began; called only after it.
    virtual void waitingEnds() = 0;
};

}  // namespace quorix
