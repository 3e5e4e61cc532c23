#include "ui/runtime/ModalWait.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <thread>

namespace quorix {

namespace {
// Language block: MESSAGE
constexpr const char* kDialogOpen = "~Ein Dialog ist offen.";
}  // namespace

int ExecModal(QDialog& dialog, WaitGate::Holds holds) {
    WaitGate& gate = WaitGate::main();
    if (gate.ending() || gate.windowEventsHeld()) return QDialog::Rejected;
    const WaitGate::Wait wait(gate, kDialogOpen, holds, [p = QPointer<QDialog>(&dialog)] {
        if (p) p->reject();
    });
    return dialog.exec();  // wait-gate: inside the Wait above, rejected at the end
}

void PauseFor(int ms) {
    WaitGate& gate = WaitGate::main();
    if (gate.ending()) return;
    if (gate.windowEventsHeld()) {
        DeliverPostedUntil({}, std::chrono::milliseconds(ms));
        return;
    }
    // wait-gate: inside the Wait below, quit at the end's give-up
    QEventLoop loop;
    // Language block: MESSAGE
    const WaitGate::Wait wait(gate, "~Eine Aktion läuft noch.", WaitGate::Holds::DeviceSet,
                              [&loop] { loop.quit(); });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();  // wait-gate: inside the Wait above
}

void PumpPending(bool userInput) {
    // Language block: MESSAGE
    const WaitGate::Wait wait(WaitGate::main(), "~Eine Aktion läuft noch.", WaitGate::Holds::DeviceSet);
    if (WaitGate::main().windowEventsHeld()) {
        DeliverPostedUntil({}, std::chrono::milliseconds(0));
        return;
    }
    // wait-gate: inside the Wait above, one round only
    QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

bool DeliverPostedUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    // Posted events are delivered straight to their receivers, past the
    // event dispatcher and so past the windows' connection. Nothing here
    // wakes the thread when a worker posts or a condition changes: a short
    // poll.
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // wait-gate: inside the caller's wait, which holds the window events
        QCoreApplication::sendPostedEvents();
        if (done && done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace quorix
