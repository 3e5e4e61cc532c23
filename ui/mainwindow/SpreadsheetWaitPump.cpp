#include "ui/mainwindow/SpreadsheetWaitPump.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <utility>

#include "ui/runtime/ModalWait.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {

namespace {
// How long one round of the windows' events may take before the pending call
// is looked at again.
constexpr int kPumpMs = 20;
}  // namespace

void SpreadsheetWaitPump::waitingBegins() {
    waiting_ = true;
    if (onWaiting_) onWaiting_(true);
}

void SpreadsheetWaitPump::pump() {
    // Deferred deletions are left to the main loop: a window closed meanwhile
    // may still be on the stack below this call.
    // Language block: MESSAGE
    const WaitGate::Wait wait(WaitGate::main(), "~Ein Wert wird in die Tabelle geschrieben.",
                              WaitGate::Holds::DeviceSet, [this] { giveUp(); });
    if (WaitGate::main().windowEventsHeld()) {
        DeliverPostedUntil({}, std::chrono::milliseconds(0));
        return;
    }
    // wait-gate: inside the Wait above, one round; the call's bound is looked at between rounds
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpMs);
}

bool SpreadsheetWaitPump::abandoned() {
    // A call that began after the end was asked (a value handled in a wait
    // that keeps its bound, as the workers' stop) was never told to give up:
    // it does so at once rather than hold the end for the call's bound.
    return std::exchange(giveUp_, false) || WaitGate::main().ending();
}

void SpreadsheetWaitPump::waitingEnds() {
    waiting_ = false;
    // A request to give up that came as the call ended is not kept for the next one.
    giveUp_ = false;
    if (onWaiting_) onWaiting_(false);
}

}  // namespace quorix
