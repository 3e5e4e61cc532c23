#!/usr/bin/env bash
# Each case plants one nested loop in an otherwise clean small tree; the wait
# check must fail on the ungated ones and pass on the gated ones.
#   planted_waits_test.sh CHECK_SCRIPT
set -euo pipefail
check="$1"
source "$(dirname "$0")/planted_tree.sh"

# case: file, body line, expected exit code
run_case() {
  plant "$1" "$(printf 'void f() {\n    %s\n}\n' "$2")" "$3" "with '$2'"
}

# A raw loop of any kind, where no gate is entered.
run_case ui/settings/TFrmX.cpp 'form.exec();' 1                                    # a modal dialog of its own
run_case ui/devicelist/X.cpp 'dlg->exec();' 1
run_case ui/widgets/X.cpp 'QCoreApplication::processEvents();' 1
run_case engine/box/X.cpp 'QEventLoop loop;' 1
run_case ui/devicelist/X.cpp 'QApplication::exec();' 1                              # only the program's own top level
# exec( with arguments: a context menu, a drag.
run_case ui/devicelist/X.cpp 'menu.exec(QCursor::pos());' 1
run_case ui/devicelist/X.cpp 'QMenu::exec(actions, pos);' 1
run_case ui/devicelist/X.cpp 'drag->exec(Qt::CopyAction | Qt::MoveAction);' 1
# A loop made on the heap.
run_case ui/widgets/X.cpp 'auto* loop = new QEventLoop(this);' 1
run_case ui/widgets/X.cpp 'auto loop = std::make_unique<QEventLoop>();' 1
run_case ui/widgets/X.cpp 'auto loop = std::make_shared< QEventLoop >();' 1
# The static dialog helpers each run a loop of their own.
run_case ui/devicedialog/X.cpp 'if (QMessageBox::question(this, QString(), text) == QMessageBox::Yes) go();' 1
run_case ui/mainwindow/X.cpp 'QMessageBox::warning(nullptr, title, what);' 1
run_case ui/mainwindow/X.cpp 'QMessageBox::information(this, title, what);' 1
run_case ui/mainwindow/X.cpp 'QMessageBox::critical(this, title, what);' 1
run_case ui/mainwindow/X.cpp 'QMessageBox::about(this, title, what);' 1
run_case ui/devicelist/X.cpp 'const QString f = QFileDialog::getOpenFileName(this);' 1
run_case ui/devicelist/X.cpp 'const QString f = QFileDialog::getSaveFileName(this, a, b);' 1
run_case ui/settings/X.cpp 'const QString t = QInputDialog::getText(this, a, b);' 1
run_case ui/settings/X.cpp 'const int n = QInputDialog::getInt(this, a, b);' 1
# A message box of its own on the stack: only a loop can show it.
run_case ui/devicedialog/X.cpp 'QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, this);' 1
# A new loop in a file that enters the gate for loops of its own is still
# found: only a marked line is let through, not the file.
wait=$'const WaitGate::Wait wait(WaitGate::main(), "x");\n    '
run_case ui/runtime/ModalWait.cpp "${wait}QCoreApplication::processEvents();" 1
run_case ui/runtime/ModalWait.cpp "${wait}menu.exec(pos);" 1
run_case ui/mainwindow/SpreadsheetWaitPump.cpp "${wait}QEventLoop loop;" 1
run_case ui/runtime/ModalWait.cpp "${wait}QCoreApplication::processEvents();  // wait-gate: inside the Wait above" 0
# The marker: on the line or on the comment line right above, with a reason.
run_case ui/widgets/X.cpp 'loop.exec();  // wait-gate: inside the Wait above' 0
run_case ui/widgets/X.cpp $'// wait-gate: inside the Wait above\n    loop.exec();' 0
run_case ui/app/Program.cpp $'// wait-gate: the program\'s own top-level loop\n    QApplication::exec();' 0
run_case ui/widgets/X.cpp 'loop.exec();  // wait-gate:' 1                           # no reason given
run_case ui/widgets/X.cpp $'// wait-gate: one line only\n    loop.exec();\n    loop.exec();' 1
run_case ui/widgets/X.cpp $'// wait-gate: not above a code line\n    go();\n    loop.exec();' 1
# Through the gate, or no loop at all.
run_case ui/settings/TFrmX.cpp 'if (ExecModal(form) != QDialog::Accepted) return;' 0
run_case ui/mainwindow/X.cpp 'ShowMessageBox(std::make_unique<QMessageBox>(QMessageBox::Warning, t, w, QMessageBox::Ok));' 0
run_case ui/devicelist/X.cpp 'if (answer == QMessageBox::Yes) return;' 0
run_case ui/widgets/X.cpp 'QTimer::singleShot(ms, &loop, &QEventLoop::quit);' 0
run_case engine/box/X.cpp 'loop_.pumpFor(std::chrono::milliseconds(500));' 0       # the seam enters the gate
run_case ui/widgets/X.cpp 'PumpPending(false);' 0
run_case ui/widgets/X.cpp '// processEvents() is not used here' 0                  # a comment
run_case sim/gauge/X.cpp 'QCoreApplication::processEvents();' 0                     # outside ui/ and engine/

finish "all cases passed"
