#pragma once

// How the running program ends, whatever the road: the main window's close
// (its box, "Programm → Beenden"), a termination signal (logout, a service
// stop, Ctrl-C), the application quitting under the session manager.
//
// A signal is delivered on the main loop, which may be a wait nested in a
// call that still holds devices (a rebuild, a value waiting for the
// spreadsheet, an open question). The end then asks the wait gate: every
// wait gives up and the session's orderly end runs once the stack below has
// unwound, so nothing a wait holds is freed under it.
//
// Once the end runs, the waits inside it take no window events (WaitGate::
// holdWindowEvents): a shutdown ends the X server beside the program, and
// the end must reach the kept station without the display.

#include <functional>

namespace quorix {

class TFrmQuorixMain;

class ProgramEnd {
  public:
    // `quit` leaves the program's main loop.
    explicit ProgramEnd(std::function<void()> quit);
    // The window events held by the end are given back with it.
    ~ProgramEnd();
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // The main window while it may still be told to end the session; null
    // once the main loop has returned.
    void setWindow(TFrmQuorixMain* window) { window_ = window; }

    // A termination signal arrived.
    void onSignal();
    // The main window has closed; its close has done the end's work.
    void closed();
    // The application quits without the main window's close (the session
    // manager): the session ends as at a signal, the display still there.
    void aboutToQuit();
    // The display has gone; the process ends when this returns, so the end
    // runs now, also inside a wait, which is never returned into.
    void displayLost();

    bool ended() const { return ended_; }

  private:
    void endNow();
    void holdWindowEvents();

    std::function<void()> quit_;
    TFrmQuorixMain* window_ = nullptr;
    bool ended_ = false;
    bool holding_ = false;
};

}  // namespace quorix
