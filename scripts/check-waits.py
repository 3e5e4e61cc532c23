#!/usr/bin/env python3
"""Fails on a nested wait in ui/ or engine/ that does not go through the wait gate.

A nested wait runs the main thread's event loop inside a call: whatever
arrives meanwhile runs with the call's objects still on the stack. Every such
wait must enter the gate (ui/runtime/WaitGate.h), so an action that would free
what the wait holds is deferred or refused instead of run inside it:

- modal dialogs go through ExecModal (ui/runtime/ModalWait.h), message boxes
  through the one message path (ShowMessageBox, ShowMsgDlg and the
  MessageBoxes of ui/widgets/QtMessageBoxes.h), which also keeps a bounded
  wait from being held by a box,
- pauses and pending events through PauseFor / PumpPending, or the main-loop
  seam's pumpFor / pumpUntil, whose Qt backend (ui/runtime/QtMainLoop.cpp)
  enters the gate,
- the few lines that run a Qt loop themselves (the gate's own pumps, the
  program's top-level loop) each carry a marker comment that says why the
  line may: `// wait-gate: <why>`, on the line or on the comment line right
  above it. The marker covers that one line only.

What counts as a loop: processEvents, a QEventLoop (on the stack, with new or
make_unique/make_shared), any exec( of a dialog, menu, drag or application
(with or without arguments), the static dialog helpers of QMessageBox,
QFileDialog, QInputDialog, QColorDialog and QFontDialog, and a message box
made on the stack (it can only be run by a loop of its own).

    scripts/check-waits.py [ROOT]

Prints every nested loop found (file:line, what) that is not gated and exits
1 when there is any; with --list prints the gated ones too.
"""
import os
import re
import sys

ROOTS = ("ui", "engine")
SOURCES = (".h", ".hpp", ".cpp")
# A raw Qt loop.
RAW = re.compile(
    r"\bprocessEvents\s*\("
    r"|\bQEventLoop\s+\w+\s*[;({]"
    r"|\bnew\s+QEventLoop\b"
    r"|\bmake_(?:unique|shared)\s*<\s*QEventLoop\s*>"
    r"|(?:\.|->|::)\s*exec\s*\("
    r"|\bQMessageBox::(?:question|information|warning|critical|about|aboutQt)\s*\("
    r"|\b(?:QFileDialog|QInputDialog|QColorDialog|QFontDialog)::get\w*\s*\("
    r"|\bQMessageBox\s+\w+\s*[({]"
)
# Through the gate by construction.
GATED_CALL = re.compile(
    r"\bExecModal\s*\(|\bShowMessageBox\s*\(|\bPauseFor\s*\(|\bPumpPending\s*\(|\bpumpFor\s*\(|\bpumpUntil\s*\("
)
# The marker of a line that may run a loop itself, with its reason.
MARKER = re.compile(r"//\s*wait-gate:\s*(\S.*\S|\S)")
# The Qt backend of the main-loop seam must enter the gate in both pumps.
SEAM = "ui/runtime/QtMainLoop.cpp"


def strip_comment(line):
    i = line.find("//")
    return line if i < 0 else line[:i]


def marked(lines, index):
    """The reason given for the loop on lines[index], or None."""
    m = MARKER.search(lines[index])
    if m is None and index > 0 and lines[index - 1].strip().startswith("//"):
        m = MARKER.search(lines[index - 1])
    return m.group(1).strip() if m else None


def scan(root):
    faults, gated = [], []
    for top in ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.read().splitlines()
                for index, line in enumerate(lines):
                    number = index + 1
                    code = strip_comment(line)
                    for m in RAW.finditer(code):
                        what = m.group(0).strip()
                        reason = marked(lines, index)
                        if reason:
                            gated.append(f"{rel}:{number}: {what} ({reason})")
                        else:
                            faults.append(f"{rel}:{number}: {what} is a nested loop outside the wait gate")
                    for m in GATED_CALL.finditer(code):
                        gated.append(f"{rel}:{number}: {m.group(0).strip()}")
    seam = os.path.join(root, SEAM)
    if os.path.exists(seam):
        with open(seam, encoding="utf-8") as f:
            body = f.read()
        for pump in ("QtMainLoop::pumpFor", "QtMainLoop::pumpUntil"):
            start = body.find(pump)
            end = body.find("\n}\n", start)
            if start < 0 or "WaitGate::Wait" not in body[start:end]:
                faults.append(f"{SEAM}: {pump} does not enter the wait gate")
    return faults, gated


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults, gated = scan(root)
    if "--list" in argv:
        for line in gated:
            print("gated:", line)
    for line in faults:
        print(line)
    if faults:
        print(f"{len(faults)} nested loop(s) outside the wait gate", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
