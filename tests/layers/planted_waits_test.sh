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

run_case ui/settings/TFrmX.cpp 'form.exec();' 1                                    # a modal dialog of its own
run_case ui/devicelist/X.cpp 'dlg->exec();' 1
run_case ui/widgets/X.cpp 'QCoreApplication::processEvents();' 1
run_case engine/box/X.cpp 'QEventLoop loop;' 1
run_case ui/devicelist/X.cpp 'QApplication::exec();' 1                              # only the program's own top level
run_case ui/settings/TFrmX.cpp 'if (ExecModal(form) != QDialog::Accepted) return;' 0
run_case engine/box/X.cpp 'loop_.pumpFor(std::chrono::milliseconds(500));' 0       # the seam enters the gate
run_case ui/widgets/X.cpp 'PumpPending(false);' 0
run_case ui/widgets/X.cpp '// processEvents() is not used here' 0                  # a comment
run_case sim/gauge/X.cpp 'QCoreApplication::processEvents();' 0                     # outside ui/ and engine/

finish "all cases passed"
