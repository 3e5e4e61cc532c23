#!/usr/bin/env python3
"""Each case plants one include in an otherwise clean small tree; the check
must fail on the upward ones and pass on the downward ones.

    planted_includes_test.py CHECK_SCRIPT
"""
import os
import sys

# The source tree stays as it is: no compiled copies beside the scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from planted_tree import PlantedTrees  # noqa: E402

# file, include, expected exit status
CASES = [
    ("engine/device/Device.h", "engine/datamodule/TD.h", 1),  # a lower room includes a higher one
    ("engine/datamodule/TD.h", "engine/device/Device.h", 0),  # downward
    ("engine/device/Device.h", "engine/device/DeviceSet.h", 0),  # its own room
    ("links/common/LinkWorker.h", "links/ant/AntDevice.h", 1),  # link kinds have an order too
    ("links/ant/AntDevice.h", "links/common/LinkWorker.h", 0),
    ("foundation/DiagLog.h", "links/common/LinkWorker.h", 1),  # a lower layer includes a higher one
    ("platform/keyhook/KeyHook.cpp", "foundation/WindowMessages.h", 1),
    ("engine/outputs/Out.h", "ui/runtime/QtMainLoop.h", 1),
    ("ui/runtime/QtMainLoop.h", "ui/mainwindow/TFrmQuorixMain.h", 1),
    ("ui/app/Main.cpp", "engine/datamodule/TD.h", 0),
    ("ui/nowhere/X.h", "foundation/DiagLog.h", 1),  # a room outside the order is named
    ("sim/gauge/Sim.h", "ui/app/Main.h", 0),  # sim/ and tests/ are above the layers
]


def main(argv):
    trees = PlantedTrees(argv[1])
    for file, include, want in CASES:
        trees.plant(file, f'#pragma once\n#include "{include}"\n', want, f"including {include}")
    # The command line and its exit status, as the test command runs the check.
    file, include, want = CASES[0]
    trees.plant(file, f'#pragma once\n#include "{include}"\n', want, "run as a program", own_process=True)
    return trees.finish("planted includes: all cases as expected")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
