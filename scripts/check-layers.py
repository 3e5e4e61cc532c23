#!/usr/bin/env python3
"""Fails when a lower layer or room includes a higher one.

The layers, lowest first: platform, foundation, links, engine, ui. Inside
links/, engine/ and ui/ the rooms have an order of their own (below); a file
may include its own room and the rooms below it. Everything else (sim/,
tests/, bench/, fuzz/, tools/, probelib/) stands above and is not checked.

    scripts/check-layers.py [ROOT]

Prints one line per upward include and exits 1 when there is any.
"""
import os
import re
import sys

LAYERS = ["platform", "foundation", "links", "engine", "ui"]
ROOMS = {
    "links": ["common", "serial", "ftdi", "fm2", "ant", "bluedat", "steute"],
    "engine": ["catalogue", "device", "devicelinks", "valuetext", "workers", "radio", "settings", "answers",
               "outputs", "box", "cycle", "dispatch", "params", "datamodule"],
    "ui": ["runtime", "widgets", "language", "startup", "mainwindow", "devicelist", "devicedialog", "settings",
           "app"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".c")


def rank(path):
    """(layer index, room index) of a repository path, or None outside the layers."""
    parts = path.split("/")
    if parts[0] not in LAYERS:
        return None
    layer = LAYERS.index(parts[0])
    rooms = ROOMS.get(parts[0])
    if rooms is None or len(parts) < 3:
        return (layer, -1)
    if parts[1] not in rooms:
        return (layer, None)  # a room the order does not know yet
    return (layer, rooms.index(parts[1]))


def check(root):
    faults = []
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in files:
                if not name.endswith(SOURCES):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                own = rank(path)
                if own[1] is None:
                    faults.append(f"{path}: room '{path.split('/')[1]}' is not in the room order")
                    continue
                with open(full, encoding="utf-8", errors="replace") as fh:
                    for number, line in enumerate(fh, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = rank(m.group(1))
                        if target is None or target[1] is None:
                            continue
                        upward = target[0] > own[0] or (
                            target[0] == own[0] and own[1] >= 0 and target[1] > own[1])
                        if upward:
                            faults.append(f"{path}:{number}: includes {m.group(1)}, which is above it")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} upward include(s)")
        return 1
    print("check-layers: every include points downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
