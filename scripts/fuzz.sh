#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for a bounded
# time. A finding stops the script with the failing input saved under
# build/fuzz/artifacts/.
#   scripts/fuzz.sh [seconds per target]   (default 20; FUZZ_SECONDS also works)
# FUZZ_BUILD_JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-20}}
build=build/fuzz

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" >/dev/null
cmake --build "$build" ${FUZZ_BUILD_JOBS:+-j "$FUZZ_BUILD_JOBS"}

mkdir -p "$build/artifacts"
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "== fuzz $name for ${seconds}s"
  log="$build/$name.log"
  if ! "$build/$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/artifacts/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz $name: finding, see $build/artifacts/" >&2
    exit 1
  fi
  grep -E "^Done|#[0-9]+.*DONE" "$log" | tail -n 1 || true
done
