#pragma once

// Modal dialogs and message boxes run their own event loop inside the call
// that shows them: each is a wait of the main thread's gate. A click, key,
// posted message or signal delivered meanwhile asks the gate before it may
// free anything the caller below still holds; the program's end rejects the
// dialog (its Cancel), and a dialog asked for while the end is under way is
// not shown at all.

#include <chrono>
#include <functional>

#include "ui/runtime/WaitGate.h"

class QDialog;

namespace quorix {

// `dialog.exec()` as a wait of the gate; QDialog::Rejected when the
// program is ending or the window events are held.
int ExecModal(QDialog& dialog, WaitGate::Holds holds = WaitGate::Holds::Nothing);

// Handles the events of `ms` milliseconds as a wait of the gate; over at
// once when the program ends.
void PauseFor(int ms);

// Handles pending events once (a paint, a posted message) as a wait of the
// gate; `userInput` false leaves the operator's keys and clicks queued.
void PumpPending(bool userInput = true);

// While the gate holds the window events: delivers what is posted to the
// main thread until `done` (when given) or `bound` has passed; true when
// `done` holds. Called inside a wait of the gate.
bool DeliverPostedUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);

}  // namespace quorix
