#!/usr/bin/env python3
"""Each case plants one nested loop in an otherwise clean small tree; the wait
check must fail on the ungated ones and pass on the gated ones.

    planted_waits_test.py CHECK_SCRIPT
"""
import os
import sys

# The source tree stays as it is: no compiled copies beside the scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from planted_tree import PlantedTrees  # noqa: E402

WAIT = 'const WaitGate::Wait wait(WaitGate::main(), "x");\n    '

# file, body line(s), expected exit status
CASES = [
    # A raw loop of any kind, where no gate is entered.
    ("ui/settings/TFrmX.cpp", "form.exec();", 1),  # a modal dialog of its own
    ("ui/devicelist/X.cpp", "dlg->exec();", 1),
    ("ui/widgets/X.cpp", "QCoreApplication::processEvents();", 1),
    ("engine/box/X.cpp", "QEventLoop loop;", 1),
    ("ui/devicelist/X.cpp", "QApplication::exec();", 1),  # only the program's own top level
    # exec( with arguments: a context menu, a drag.
    ("ui/devicelist/X.cpp", "menu.exec(QCursor::pos());", 1),
    ("ui/devicelist/X.cpp", "QMenu::exec(actions, pos);", 1),
    ("ui/devicelist/X.cpp", "drag->exec(Qt::CopyAction | Qt::MoveAction);", 1),
    # A loop made on the heap.
    ("ui/widgets/X.cpp", "auto* loop = new QEventLoop(this);", 1),
    ("ui/widgets/X.cpp", "auto loop = std::make_unique<QEventLoop>();", 1),
    ("ui/widgets/X.cpp", "auto loop = std::make_shared< QEventLoop >();", 1),
    # The static dialog helpers each run a loop of their own.
    ("ui/devicedialog/X.cpp", "if (QMessageBox::question(this, QString(), text) == QMessageBox::Yes) go();", 1),
    ("ui/mainwindow/X.cpp", "QMessageBox::warning(nullptr, title, what);", 1),
    ("ui/mainwindow/X.cpp", "QMessageBox::information(this, title, what);", 1),
    ("ui/mainwindow/X.cpp", "QMessageBox::critical(this, title, what);", 1),
    ("ui/mainwindow/X.cpp", "QMessageBox::about(this, title, what);", 1),
    ("ui/devicelist/X.cpp", "const QString f = QFileDialog::getOpenFileName(this);", 1),
    ("ui/devicelist/X.cpp", "const QString f = QFileDialog::getSaveFileName(this, a, b);", 1),
    ("ui/settings/X.cpp", "const QString t = QInputDialog::getText(this, a, b);", 1),
    ("ui/settings/X.cpp", "const int n = QInputDialog::getInt(this, a, b);", 1),
    # A message box of its own on the stack: only a loop can show it.
    ("ui/devicedialog/X.cpp", "QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, this);", 1),
    # A new loop in a file that enters the gate for loops of its own is still
    # found: only a marked line is let through, not the file.
    ("ui/runtime/ModalWait.cpp", WAIT + "QCoreApplication::processEvents();", 1),
    ("ui/runtime/ModalWait.cpp", WAIT + "menu.exec(pos);", 1),
    ("ui/mainwindow/SpreadsheetWaitPump.cpp", WAIT + "QEventLoop loop;", 1),
    ("ui/runtime/ModalWait.cpp", WAIT + "QCoreApplication::processEvents();  // wait-gate: inside the Wait above", 0),
    # The marker: on the line or on the comment line right above, with a reason.
    ("ui/widgets/X.cpp", "loop.exec();  // wait-gate: inside the Wait above", 0),
    ("ui/widgets/X.cpp", "// wait-gate: inside the Wait above\n    loop.exec();", 0),
    ("ui/app/Program.cpp", "// wait-gate: the program's own top-level loop\n    QApplication::exec();", 0),
    ("ui/widgets/X.cpp", "loop.exec();  // wait-gate:", 1),  # no reason given
    ("ui/widgets/X.cpp", "// wait-gate: one line only\n    loop.exec();\n    loop.exec();", 1),
    ("ui/widgets/X.cpp", "// wait-gate: not above a code line\n    go();\n    loop.exec();", 1),
    # Through the gate, or no loop at all.
    ("ui/settings/TFrmX.cpp", "if (ExecModal(form) != QDialog::Accepted) return;", 0),
    ("ui/mainwindow/X.cpp",
     "ShowMessageBox(std::make_unique<QMessageBox>(QMessageBox::Warning, t, w, QMessageBox::Ok));", 0),
    ("ui/devicelist/X.cpp", "if (answer == QMessageBox::Yes) return;", 0),
    ("ui/widgets/X.cpp", "QTimer::singleShot(ms, &loop, &QEventLoop::quit);", 0),
    ("engine/box/X.cpp", "loop_.pumpFor(std::chrono::milliseconds(500));", 0),  # the seam enters the gate
    ("ui/widgets/X.cpp", "PumpPending(false);", 0),
    ("ui/widgets/X.cpp", "// processEvents() is not used here", 0),  # a comment
    # Pending events delivered by hand (deferred deletes among them).
    ("ui/widgets/X.cpp", "QCoreApplication::sendPostedEvents();", 1),
    ("ui/widgets/X.cpp", "QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);", 1),
    # A progress dialog: once modal, each setValue handles events.
    ("ui/mainwindow/X.cpp",
     "QProgressDialog progress(text, cancel, 0, 100, this);\n    progress.setWindowModality(Qt::WindowModal);", 1),
    ("ui/mainwindow/X.cpp", "auto progress = std::make_unique<QProgressDialog>(text, cancel, 0, 100, this);", 1),
    ("ui/mainwindow/X.cpp", "auto* progress = new QProgressDialog(this);", 1),
    # A dialog's own class runs itself without naming an object.
    ("ui/settings/TFrmX.cpp", "return exec ();", 1),
    # A call split over lines.
    ("ui/widgets/X.cpp", "QCoreApplication::processEvents\n        (QEventLoop::AllEvents);", 1),
    ("ui/mainwindow/X.cpp", "QMessageBox::\n        warning(this, title, what);", 1),
    ("ui/widgets/X.cpp", "auto loop = std::make_unique<\n        QEventLoop>();", 1),
    ("ui/devicelist/X.cpp", "const auto f = QFileDialog\n        ::getOpenFileName(this);", 1),
    ("ui/devicelist/X.cpp", "const int r = dialog\n        .exec();", 1),
    ("ui/widgets/X.cpp", "// wait-gate: inside the Wait above\n    const int r = dialog\n        .exec();", 0),
    ("ui/widgets/X.cpp", "const int r = dialog  // wait-gate: inside the Wait above\n        .exec();", 0),
    ("ui/widgets/X.cpp", "// wait-gate: one statement only\n    go();\n    const int r = dialog\n        .exec();", 1),
    # What is no code: a "//" or "/*" inside a literal ends nothing; a literal
    # or a block comment that names a loop runs none.
    ("ui/widgets/X.cpp", 'log("see http://host/"); loop.exec();', 1),
    ("ui/widgets/X.cpp", "const char c = '\"'; log(\"//\"); loop.exec();", 1),
    ("ui/widgets/X.cpp", 'log("/*"); loop.exec(); log("*/");', 1),
    ("ui/widgets/X.cpp", 'log(R"(a " // b)"); loop.exec();', 1),
    ("ui/widgets/X.cpp", "const int n = 1'000; log(\"//\"); loop.exec();", 1),
    ("ui/widgets/X.cpp", 'log("dialog.exec() or processEvents() here");', 0),
    ("ui/widgets/X.cpp", 'log(R"x(loop.exec(); ")" )x");', 0),
    ("ui/widgets/X.cpp", "/* loop.exec(); */ go();", 0),
    ("ui/widgets/X.cpp", "/* a comment\n       QCoreApplication::processEvents(); */", 0),
    # Every source folder is read, the helper programs' and simulators' too;
    # the harnesses and build trees are not.
    ("sim/gauge/X.cpp", "QCoreApplication::processEvents();", 1),
    ("tools/helper/X.cpp", "QMessageBox::critical(nullptr, title, what);", 1),
    ("foundation/X.cpp", "QEventLoop loop;", 1),
    ("probelib/X.cpp", "dialog.exec();", 1),
    ("X.cpp", "QCoreApplication::processEvents();", 1),
    ("tools/helper/X.cpp",
     "// wait-gate: the helper's only loop, nothing waits below it\n    QMessageBox::critical(nullptr, title, what);", 0),
    ("tests/ui/X_test.cpp", "QCoreApplication::processEvents();", 0),
    ("bench/X.cpp", "QCoreApplication::processEvents();", 0),
    ("fuzz/X.cpp", "QCoreApplication::processEvents();", 0),
    ("build/debug/ui/X_autogen/moc_X.cpp", "QCoreApplication::processEvents();", 0),
    ("build-asan/X.cpp", "QCoreApplication::processEvents();", 0),
]

# Whole files: file, text, expected exit status, what a failure names.
FILES = [
    ("ui/settings/X.h", "class TFrmX : public QProgressDialog {};\n", 1, "a class derived from QProgressDialog"),
    ("ui/settings/TFrmX.cpp", "void TFrmX::ask() {\n    if (exec() == QDialog::Accepted) apply();\n}\n", 1,
     "an unqualified exec()"),
]


def body(line):
    return f"void f() {{\n    {line}\n}}\n"


def main(argv):
    trees = PlantedTrees(argv[1])
    for file, line, want in CASES:
        trees.plant(file, body(line), want, f"with '{line}'")
    for file, text, want, label in FILES:
        trees.plant(file, text, want, label)
    # The command line and its exit status, as the test command runs the
    # check: a refused tree and a clean one.
    trees.plant("ui/widgets/X.cpp", body("loop.exec();"), 1, "run as a program", own_process=True)
    trees.plant("ui/widgets/X.cpp", body("go();"), 0, "run as a program", own_process=True)
    # A build tree made inside the source tree is not read.
    trees.fresh_tree()
    trees.write("out/CMakeCache.txt", "")
    trees.write("out/ui/X.cpp", body("QCoreApplication::processEvents();"))
    trees.expect(0, "a build tree made inside the source tree was read")
    return trees.finish("all cases passed")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
