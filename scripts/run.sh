#!/usr/bin/env bash
# Installs what is needed, builds QuorixProf and starts it. Without gauges on
# this machine it starts with the simulated measuring station (--demo: always,
# --no-demo: never; see docs/demo.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
# Only the program and the simulated station are built, not the tests.
cmake --build --preset release --target quorix_run
exec scripts/quorixprof "$@"
