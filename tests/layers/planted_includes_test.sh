#!/usr/bin/env bash
# Each case plants one include in an otherwise clean small tree; the check
# must fail on the upward ones and pass on the downward ones.
#   planted_includes_test.sh CHECK_SCRIPT
set -euo pipefail
check="$1"
source "$(dirname "$0")/planted_tree.sh"

# case: file, include, expected exit code
run_case() {
  plant "$1" "$(printf '#pragma once\n#include "%s"\n' "$2")" "$3" "including $2"
}

run_case engine/device/Device.h engine/datamodule/TD.h 1          # a lower room includes a higher one
run_case engine/datamodule/TD.h engine/device/Device.h 0          # downward
run_case engine/device/Device.h engine/device/DeviceSet.h 0       # its own room
run_case links/common/LinkWorker.h links/ant/AntDevice.h 1        # link kinds have an order too
run_case links/ant/AntDevice.h links/common/LinkWorker.h 0
run_case foundation/DiagLog.h links/common/LinkWorker.h 1         # a lower layer includes a higher one
run_case platform/keyhook/KeyHook.cpp foundation/WindowMessages.h 1
run_case engine/outputs/Out.h ui/runtime/QtMainLoop.h 1
run_case ui/runtime/QtMainLoop.h ui/mainwindow/TFrmQuorixMain.h 1
run_case ui/app/Main.cpp engine/datamodule/TD.h 0
run_case ui/nowhere/X.h foundation/DiagLog.h 1                    # a room outside the order is named
run_case sim/gauge/Sim.h ui/app/Main.h 0                          # sim/ and tests/ are above the layers

finish "planted includes: all cases as expected"
