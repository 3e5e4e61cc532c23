#include "ui/runtime/ModalWait.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace quorix {

namespace {
// Language block: MESSAGE
constexpr const char* kDialogOpen = "~Ein Dialog ist offen.";
}  // namespace

int ExecModal(QDialog& dialog, WaitGate::Holds holds) {
    WaitGate& gate = WaitGate::main();
    if (gate.ending()) return QDialog::Rejected;
    const WaitGate::Wait wait(gate, kDialogOpen, holds, [p = QPointer<QDialog>(&dialog)] {
        if (p) p->reject();
    });
    return dialog.exec();  // wait-gate: inside the Wait above, rejected at the end
}

void PauseFor(int ms) {
    WaitGate& gate = WaitGate::main();
    if (gate.ending()) return;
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
    // wait-gate: inside the Wait above, one round only
    QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quorix
