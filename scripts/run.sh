#!/usr/bin/env bash
# Installs what is needed, builds QuorixProf and starts it. Without gauges on
# this machine it starts with the simulated measuring station (--demo: always,
# --no-demo: never; see docs/demo.md).
#   scripts/run.sh [ARGS...]                  build the release tree and start
#   scripts/run.sh --build-only [PRESET]      only the build (default: release),
#                                             what `cmake --install build/PRESET`
#                                             then installs
set -euo pipefail
cd "$(dirname "$0")/.."
preset=release
build_only=
if [ "${1:-}" = --build-only ]; then
  build_only=1
  preset=${2:-release}
fi
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
# Only the program and the simulated station are built, not the tests.
cmake --build --preset "$preset" --target quorix_run
[ -n "$build_only" ] && exit 0
exec scripts/quorixprof "$@"
