#include "ui/app/ProgramEnd.h"

#include <utility>

#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {

ProgramEnd::ProgramEnd(std::function<void()> quit) : quit_(std::move(quit)) {}

ProgramEnd::~ProgramEnd() {
    if (holding_) WaitGate::main().holdWindowEvents(false);
}

void ProgramEnd::holdWindowEvents() {
    holding_ = true;
    WaitGate::main().holdWindowEvents();
}

// Inside a wait the end is deferred: the waits give up at once (a question
// goes unanswered, a value is reported as not written) and the end runs
// from the main loop once the outermost wait has returned.
void ProgramEnd::onSignal() {
    WaitGate::main().ask(
        WaitGate::Action::End, [this] { endNow(); }, "signal");
}

void ProgramEnd::closed() {
    ended_ = true;
    if (quit_) quit_();
}

void ProgramEnd::aboutToQuit() {
    if (ended_ || !window_) return;
    holdWindowEvents();
    window_->endSession();
}

void ProgramEnd::displayLost() {
    holdWindowEvents();
    if (!ended_ && window_) window_->endSession();
    ended_ = true;
}

void ProgramEnd::endNow() {
    if (ended_) return;
    holdWindowEvents();
    if (window_) window_->endSession();
    ended_ = true;
    if (quit_) quit_();
}

}  // namespace quorix
