#pragma once

// The rules of the info window without a widget: how many pieces of work
// hold it, the least time it stays visible after its last show, and the
// layout that sizes it to the wider of its two texts.

#include <cstdint>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"

namespace quorix {

class InfoWindowHolds {
  public:
    InfoWindowHolds(const Clock& clock, MainLoop& loop) : clock_(clock), loop_(loop) {}

    bool InfoWindActive() const { return active_; }
    std::int32_t InfoCount() const { return count_; }
    std::uint64_t TimerTick() const { return timerTick_; }
    std::uint32_t MsgMinTime() const { return minTime_; }

    // One more hold. True when this show makes the window (the first hold
    // sets the minimum time); every show restarts the minimum time.
    bool Show(std::uint32_t minTime);
    // The window could not be made: no hold is kept.
    void ShowFailed();

    enum class Removal {
        NoWindow,   // none was active (or it was closed during the wait)
        StillHeld,  // other work holds the window; it stays
        Close,      // the window is to be hidden and freed now
    };
    // One hold less. The last hold waits, pumping the main loop, until the
    // minimum time since the last show has passed; a show during that wait
    // takes a hold of its own, and the window then stays.
    Removal RemoveInfo();
    // Every hold taken before the call is dropped after the same wait;
    // holds taken by shows during the wait keep the window.
    Removal RemoveAllInfo();

    // Milliseconds of the minimum time still to run.
    std::uint64_t RemainingMs() const;

  private:
    // True when no show came during the wait.
    bool waitMinTime();

    const Clock& clock_;
    MainLoop& loop_;
    bool active_ = false;
    std::int32_t count_ = 0;
    std::uint64_t timerTick_ = 0;
    std::uint32_t minTime_ = 0;
    std::uint64_t shows_ = 0;
};

// The window's layout for two label texts, all in client pixels.
struct InfoLayoutInput {
    int labelLeft = 15;  // both labels start here
    int label1Top = 15;
    int label1Width = 0;  // the texts' natural sizes
    int label1Height = 0;
    int label2Width = 0;
    int label2Height = 0;
    bool hasText2 = false;
    int bevelLeft = 4;
    int clientWidth = 151;  // the window as it is now
};

struct InfoLayout {
    int labelWidth = 0;  // both labels
    int label2Top = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int bevelWidth = 0;  // only when the window widened, else -1
    int bevelHeight = 0;
};

// Both labels as wide as the wider text so their centred texts line up;
// the window widens to fit and never narrows.
InfoLayout LayoutInfoWindow(const InfoLayoutInput& in);

}  // namespace quorix
