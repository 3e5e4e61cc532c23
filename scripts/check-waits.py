#!/usr/bin/env python3
"""Fails on a nested wait in ui/ or engine/ that does not go through the wait gate.

A nested wait runs the main thread's event loop inside a call: whatever
arrives meanwhile runs with the call's objects still on the stack. Every such
wait must enter the gate (ui/runtime/WaitGate.h), so an action that would free
what the wait holds is deferred or refused instead of run inside it:

- modal dialogs and message boxes go through ExecModal (ui/runtime/ModalWait.h),
- pauses and pending events through PauseFor / PumpPending, or the main-loop
  seam's pumpFor / pumpUntil, whose Qt backend (ui/runtime/QtMainLoop.cpp)
  enters the gate,
- the few places that run a Qt loop themselves are listed below and must
  hold a WaitGate::Wait in the same file.

    scripts/check-waits.py [ROOT]

Prints every nested loop found (file:line, what) that is not gated and exits
1 when there is any; with --list prints the gated ones too.
"""
import os
import re
import sys

ROOTS = ("ui", "engine")
SOURCES = (".h", ".hpp", ".cpp")
# A raw Qt loop: processEvents, a QEventLoop, a dialog's or loop's exec().
RAW = re.compile(r"\bprocessEvents\s*\(|\bQEventLoop\s+\w+\s*[;({]|(?:\.|->)exec\s*\(\s*\)|\bQApplication::exec\s*\(")
# Through the gate by construction.
GATED_CALL = re.compile(r"\bExecModal\s*\(|\bPauseFor\s*\(|\bPumpPending\s*\(|\bpumpFor\s*\(|\bpumpUntil\s*\(")
# Files that run a Qt loop themselves; each must enter the gate.
OWN_LOOPS = {
    "ui/runtime/QtMainLoop.cpp",
    "ui/runtime/ModalWait.cpp",
    "ui/mainwindow/SpreadsheetWaitPump.cpp",
}
# The program's own top-level loop: nothing is below it.
TOP_LEVEL = {("ui/app/Program.cpp", "QApplication::exec")}
# The Qt backend of the main-loop seam must enter the gate in both pumps.
SEAM = "ui/runtime/QtMainLoop.cpp"


def strip_comment(line):
    i = line.find("//")
    return line if i < 0 else line[:i]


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
                    text = f.read()
                for number, line in enumerate(text.splitlines(), 1):
                    code = strip_comment(line)
                    for m in RAW.finditer(code):
                        what = m.group(0).strip()
                        if rel in OWN_LOOPS and "WaitGate::Wait" in text:
                            gated.append(f"{rel}:{number}: {what} (enters the gate itself)")
                        elif any(rel == f and key in code for f, key in TOP_LEVEL):
                            gated.append(f"{rel}:{number}: {what} (the top-level loop)")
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
