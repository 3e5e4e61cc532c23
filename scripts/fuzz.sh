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
# One target: its corpus grows from its seeds; a finding prints the end of
# its log and fails.
run_target() {
  local name=$1 corpus="$build/corpus/$1" log="$build/$1.log"
  local seeds=()
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "== fuzz $name for ${seconds}s"
  echo failed >"$build/$name.status"
  if ! "$build/$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/artifacts/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz $name: finding, see $build/artifacts/" >&2
    return 1
  fi
  echo ok >"$build/$name.status"
  echo "$name: $(grep -E "^Done|#[0-9]+.*DONE" "$log" | tail -n 1 || true)"
}

# Each target runs single-threaded for its own time, so as many run at once
# as there are cores: every target gets the same fuzzing in a fraction of the
# time one after the other would take.
parallel=$(nproc)
names=()
for src in fuzz/*_fuzz.cpp; do
  names+=("$(basename "$src" .cpp)")
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_target "${names[-1]}" &
done
wait
# Each target leaves its verdict in a file, whichever way its job was reaped.
failed=0
for name in "${names[@]}"; do
  [ "$(cat "$build/$name.status" 2>/dev/null)" = ok ] || failed=1
done
exit "$failed"
