#!/usr/bin/env bash
# Builds the release preset's benchmarks and runs them one after another:
# the workers' idle and busy cost, the station's value latency, idle CPU and
# memory, the soak, and the start time of QuorixProf with the simulated
# station (needs xvfb-run and xdotool; left out without them). Each prints its table; the JSON files go to
# build/release/bench-results/ (or the folder given as the first argument).
# SOAK_SECONDS sets the soak's length (default 60; 0 leaves it out);
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/release/bench-results}"
soak_seconds="${SOAK_SECONDS:-60}"
# Let ccache reuse objects built in another clone of the repository.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

echo "== release: configure and build the benchmarks"
cmake --preset release >/dev/null
cmake --build --preset release --target workers_bench station_bench soak quorix_run
mkdir -p "$out"
bin=build/release/bench

echo "== machine"
echo "$(getconf _NPROCESSORS_ONLN) cores ($(nproc) usable by this run), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== workers: CPU per wall second and passes per device per second"
"$bin/workers/workers_bench" --benchmark_out="$out/workers.json" --benchmark_out_format=json

echo "== station: latency, idle CPU, memory"
"$bin/station/station_bench" --json "$out/station.json"

if [ "$soak_seconds" -gt 0 ]; then
  echo "== soak: $soak_seconds s"
  "$bin/station/soak" "$soak_seconds" --json "$out/soak.json"
fi
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  echo "== start: QuorixProf with the simulated station"
  bench/start/start-time.sh build/release "$out/start.json" 5
else
  echo "== start: left out (no xvfb-run or no xdotool)"
fi
echo "== results in $out"
