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
# Every nested loop of the program and its helper programs goes through the wait gate.
python3 scripts/check-waits.py
if [ -n "${CI:-}" ]; then export QUORIX_WERROR=ON; fi
# Let ccache reuse objects built in another clone of the repository.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

presets=(debug asan asan-ui tsan)
[ $# -gt 0 ] && presets=("$@")

# Each step says how long it took, so the CI's log shows where its time goes.
step_start=$SECONDS
step_done() { echo "== $1: $((SECONDS - step_start)) s"; step_start=$SECONDS; }

for preset in "${presets[@]}"; do
  echo "== $preset: configure and build"
  configure=()
  if [ -n "${CI:-}" ]; then
    # A cold build from scratch: the test programs' sources in batches
    # (QUORIX_UNITY_TESTS, cmake/Quorix.cmake).
    configure=(-DQUORIX_UNITY_TESTS=ON)
    # The CI debugs no program it builds: line tables only, as the sanitizer
    # presets, make its debug build about a fifth cheaper.
    # The program's own code (not the test programs) at -O2: the tests then
    # also run what the optimiser makes of it (QUORIX_OPTIMIZED_PROGRAM).
    if [ "$preset" = debug ]; then
      configure+=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQUORIX_OPTIMIZED_PROGRAM=ON)
    fi
    # Each test program runs as four shares of its cases, not one process
    # per case (QUORIX_TEST_SHARDS): a sanitized program is dear to start.
    configure+=(-DQUORIX_TEST_SHARDS=4)
    # lld links the many test programs in a fraction of ld's time.
    configure+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
                -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
  fi
  cmake --preset "$preset" "${configure[@]}" >/dev/null
  # The documented order first (docs/install.md): scripts/run.sh's build,
  # the install, the installed program started and ended once. On the debug
  # tree, which is built here anyway (the release tree would be a whole
  # build more). The full build then adds the tests.
  if [ "$preset" = debug ]; then scripts/check-install.sh debug; fi
  cmake --build --preset "$preset"
  step_done "$preset build"
  echo "== $preset: tests"
  runner=()
  case "$preset" in
    debug|release) runner=(xvfb-run -a -s "-screen 0 1280x1024x24") ;;
    # ThreadSanitizer needs a fixed memory layout on kernels with high ASLR entropy.
    tsan) runner=(setarch "$(uname -m)" -R) ;;
  esac
  "${runner[@]}" ctest --preset "$preset"
  step_done "$preset tests"
  # As root, file modes, a tty's exclusive mode and real-time priority stop
  # nobody: the test programs whose results depend on rights run once more
  # as the user nobody (docs/ci.md).
  if [ "$preset" = debug ] && [ "$(id -u)" -eq 0 ]; then
    scripts/test-without-root.sh build/debug
    step_done "debug tests without root"
  fi
done
# The parsers of gauge input under libFuzzer, briefly (longer: scripts/fuzz.sh 300).
if [ $# -eq 0 ]; then echo "== fuzz"; scripts/fuzz.sh 15; step_done fuzz; fi
