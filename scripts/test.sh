#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the debug build with all
# tests (X11 tests under a virtual display), then the headless layers under
# AddressSanitizer+UBSan, the device list window's tests (which free rows
# and devices) under AddressSanitizer+UBSan offscreen, and the headless
# layers under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Includes point only downward, across layers and rooms.
python3 scripts/check-layers.py
# Every nested loop of the windows and the engine goes through the wait gate.
python3 scripts/check-waits.py
if [ -n "${CI:-}" ]; then export QUORIX_WERROR=ON; fi
# Let ccache reuse objects built in another clone of the repository.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

presets=(debug asan asan-ui tsan)
[ $# -gt 0 ] && presets=("$@")

for preset in "${presets[@]}"; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  # The documented order first (docs/install.md): the install needs no more
  # than what scripts/run.sh builds. The full build then adds the tests.
  if [ "$preset" = debug ]; then scripts/check-install.sh build/debug; fi
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  runner=()
  case "$preset" in
    debug|release) runner=(xvfb-run -a -s "-screen 0 1280x1024x24") ;;
    # ThreadSanitizer needs a fixed memory layout on kernels with high ASLR entropy.
    tsan) runner=(setarch "$(uname -m)" -R) ;;
  esac
  "${runner[@]}" ctest --preset "$preset"
done
# The parsers of gauge input under libFuzzer, briefly (longer: scripts/fuzz.sh 300).
if [ $# -eq 0 ]; then echo "== fuzz"; scripts/fuzz.sh 15; fi
