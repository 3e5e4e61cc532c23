#!/usr/bin/env python3
"""Fails on a nested wait that does not go through the wait gate.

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
  program's top-level loop, a helper program whose only loop is its message
  box) each carry a marker comment that says why the line may:
  `// wait-gate: <why>`, on a line of the statement or on the comment line
  right above the statement. The marker covers that one statement only.

What counts as a loop: processEvents and sendPostedEvents (which deliver
what is pending, deferred deletes among it), a QEventLoop (on the stack, with
new or make_unique/make_shared), any exec( of a dialog, menu, drag or
application (with or without arguments, and unqualified inside a dialog's
own class), the static dialog helpers of QMessageBox, QFileDialog,
QInputDialog, QColorDialog and QFontDialog, a message box made on the stack
(it can only be run by a loop of its own) and a QProgressDialog (made, or a
class derived from it: once it is modal, which any later line may make it,
each setValue handles events).

Every source file of the tree is read, the helper programs and simulators
too; not the test, bench and fuzz harnesses, which drive the program's code
from the outside with the loop at the top of their stack, and no build tree.
Comments and the text of string and character literals are not code; a call
may be split over lines.

    scripts/check-waits.py [ROOT]

Prints every nested loop found (file:line, what) that is not gated and exits
1 when there is any; with --list prints the gated ones too.
"""
import os
import re
import sys

# Harnesses that run the program's code from the outside.
HARNESSES = ("tests", "bench", "fuzz")
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".cxx", ".c")
# A raw Qt loop.
RAW = re.compile(
    r"\bprocessEvents\s*\("
    r"|\bsendPostedEvents\s*\("
    r"|\bQEventLoop\s+\w+\s*[;({]"
    r"|\bnew\s+QEventLoop\b"
    r"|\bmake_(?:unique|shared)\s*<\s*QEventLoop\s*>"
    r"|(?:(?:\.|->|::)\s*)?\bexec\s*\("
    r"|\bQMessageBox\s*::\s*(?:question|information|warning|critical|about|aboutQt)\s*\("
    r"|\b(?:QFileDialog|QInputDialog|QColorDialog|QFontDialog)\s*::\s*get\w*\s*\("
    r"|\bQMessageBox\s+\w+\s*[;({]"
    r"|\bQProgressDialog\s+\w+\s*[;({]"
    r"|\bnew\s+QProgressDialog\b"
    r"|\bmake_(?:unique|shared)\s*<\s*QProgressDialog\s*>"
    r"|\bpublic\s+QProgressDialog\b"
)
# A file without any of these words runs no loop: read no further.
WORDS = re.compile(
    r"processEvents|sendPostedEvents|QEventLoop|exec|QMessageBox|QFileDialog|QInputDialog|QColorDialog"
    r"|QFontDialog|QProgressDialog|ExecModal|ShowMessageBox|PauseFor|PumpPending|pumpFor|pumpUntil"
)
# Through the gate by construction.
GATED_CALL = re.compile(
    r"\bExecModal\s*\(|\bShowMessageBox\s*\(|\bPauseFor\s*\(|\bPumpPending\s*\(|\bpumpFor\s*\(|\bpumpUntil\s*\("
)
# The marker of a statement that may run a loop itself, with its reason.
MARKER = re.compile(r"//\s*wait-gate:\s*(\S.*\S|\S)")
# The Qt backend of the main-loop seam must enter the gate in both pumps.
SEAM = "ui/runtime/QtMainLoop.cpp"
# A raw string literal: its prefix before the quote, its delimiter after.
RAW_PREFIXES = ("R", "u8R", "uR", "UR", "LR")
RAW_DELIMITER = re.compile(r'([^()\\\s"]{0,16})\(')
# Where a comment or a literal may start.
NEXT_SPECIAL = re.compile(r"//|/\*|[\"']")


def split_code(text):
    """The text with comments and the insides of literals blanked (newlines
    kept, so offsets and line numbers stay), and the comments by line."""
    out = list(text)
    comments = {}
    n = len(text)
    i = 0

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    def note(a, b):
        line = text.count("\n", 0, a) + 1
        for k, part in enumerate(text[a:b].split("\n")):
            comments.setdefault(line + k, []).append(part)

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            note(i, end)
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            note(i, end)
            blank(i, end)
            i = end
        elif c == '"':
            k = i
            while k > 0 and (text[k - 1].isalnum() or text[k - 1] == "_"):
                k -= 1
            if text[k:i] in RAW_PREFIXES:
                m = RAW_DELIMITER.match(text, i + 1)
                close = text.find(")" + m.group(1) + '"', m.end()) if m else -1
                end = n if close < 0 else close + len(m.group(1)) + 2
                blank(i + 1, end - 1)
                i = end
                continue
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))
            i = j + 1
        elif c == "'":
            # A digit separator (1'000) is no literal.
            k = i
            while k > 0 and (text[k - 1].isalnum() or text[k - 1] in "_.'"):
                k -= 1
            if k < i and text[k].isdigit():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))
            i = j + 1
        else:
            m = NEXT_SPECIAL.search(text, i)
            i = m.start() if m else n
    return "".join(out), comments


def line_at(code, offset):
    return code.count("\n", 0, offset) + 1


def marked(code, comments, at, end):
    """The reason given for the loop found at code[at:end], or None: a
    marker on a line of its statement or on a comment line right above it."""
    first = at
    while first > 0 and code[first - 1] not in ";{}":
        first -= 1
    while first < at and code[first].isspace():
        first += 1
    top, bottom = line_at(code, first), line_at(code, end)
    lines = list(range(top, bottom + 1))
    # The line above holds a comment and no code.
    start = code.rfind("\n", 0, first) + 1
    above = code[code.rfind("\n", 0, max(start - 1, 0)) + 1 : max(start - 1, 0)]
    if top > 1 and top - 1 in comments and not above.strip():
        lines.insert(0, top - 1)
    for line in lines:
        for part in comments.get(line, []):
            m = MARKER.search(part)
            if m:
                return m.group(1).strip()
    return None


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        if "CMakeCache.txt" in files and rel != ".":
            dirs[:] = []
            continue
        dirs[:] = sorted(
            d for d in dirs
            if not d.startswith(".")
            and not (rel == "." and (d in HARNESSES or d == "build" or d.startswith("build-")))
        )
        for name in sorted(files):
            if name.endswith(SOURCES):
                yield os.path.join(folder, name)


def scan(root):
    faults, gated = [], []
    for path in sources(root):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if not WORDS.search(text):
            continue
        code, comments = split_code(text)
        for m in RAW.finditer(code):
            what = " ".join(m.group(0).split())
            number = line_at(code, m.start())
            reason = marked(code, comments, m.start(), m.end())
            if reason:
                gated.append(f"{rel}:{number}: {what} ({reason})")
            else:
                faults.append(f"{rel}:{number}: {what} is a nested loop outside the wait gate")
        for m in GATED_CALL.finditer(code):
            gated.append(f"{rel}:{line_at(code, m.start())}: {' '.join(m.group(0).split())}")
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
