#!/usr/bin/env bash
# Start time of QuorixProf with the simulated station (two gauges at COM1 and
# COM2, as scripts/demo-station.sh sets it up), on a virtual display, in a
# home folder of its own:
#   window      - from starting the program to its main window shown
#   first_open  - from starting the program to its first gauge port open
# After the last start has ended its start-up (6 s), the running program's
# idle CPU over 10 s (IDLE_SECONDS=n for another span; nothing requested;
# LIST_CLOSED=1 keeps the device list window closed),
# the threads that were awake in that time (ticks, wake-ups, CPU ms) and its
# RSS are taken as well.
# The main window is the one whose title begins " Quorix" (the info window
# shown beside it during the start has none of a leading space). Each start is
# ended with TERM before the next. Prints a table and writes
# JSON.
#   bench/start/start-time.sh <build-dir> <out.json> [runs]
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$2"
runs="${3:-5}"
idle_s="${IDLE_SECONDS:-10}"
if [ -z "${QUORIX_START_BENCH_DISPLAY:-}" ]; then
  exec env QUORIX_START_BENCH_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

tool="$build/tools/quorix-demo-station"
sim="$build/sim/quorix-gaugesim"
prof="$build/ui/QuorixProf"
for f in "$tool" "$sim" "$prof"; do
  [ -x "$f" ] || { echo "start-time: $f is not built" >&2; exit 1; }
done
command -v xdotool >/dev/null || { echo "start-time: xdotool is needed" >&2; exit 1; }

root="$(mktemp -d "${TMPDIR:-/tmp}/quorix-start.XXXXXX")"
simpid=
profpid=
cleanup() {
  [ -n "$profpid" ] && kill -TERM "$profpid" 2>/dev/null && wait "$profpid" 2>/dev/null || true
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

. "$(dirname "${BASH_SOURCE[0]}")/simulated-station.sh"
mapfile -t ptys < <(cut -f2 "$simout")
# LIST_CLOSED=1: the device list window stays closed at the start, as on a
# station run from the value window alone (the demonstration opens it).
if [ -n "${LIST_CLOSED:-}" ]; then
  ini="$data/QuorixProf.INI"
  iconv -f UTF-16 -t UTF-8 "$ini" | sed 's/^MainBigIsOpen=1/MainBigIsOpen=0/' >"$root/ini.txt"
  grep -q '^MainBigIsOpen=0' "$root/ini.txt" || { echo "start-time: no MainBigIsOpen in $ini" >&2; exit 1; }
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$root/ini.txt"; } >"$ini"
fi

now_ms() { echo $(($(date +%s%N) / 1000000)); }
port_open() {
  local fd target p
  for fd in /proc/"$1"/fd/*; do
    target="$(readlink "$fd" 2>/dev/null || true)"
    for p in "${ptys[@]}"; do [ "$target" = "$p" ] && return 0; done
  done
  return 1
}

# User and system CPU ticks of a process so far.
cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }
# Per thread of a process: id, name, CPU ticks, context switches and CPU
# time in ns (the scheduler's own count, finer than the 10 ms ticks) so far.
threads() {
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s\t%s\t%s\t%s\t%s\n' "${t##*/}" "$(cat "$t/comm" 2>/dev/null)" \
      "$(awk '{print $14 + $15}' "$t/stat" 2>/dev/null)" \
      "$(awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status" 2>/dev/null)" \
      "$(awk '{print $1}' "$t/schedstat" 2>/dev/null)"
  done
}

windows=()
opens=()
idle_prog=-1
idle_prog_exact=-1
idle_sim=-1
rss_kb=-1
failed=0
for run in $(seq 1 "$runs"); do
  t0="$(now_ms)"
  "$prof" </dev/null >"$root/prof$run.txt" 2>&1 &
  profpid=$!
  shown=
  opened=
  while [ -z "$shown" ] || [ -z "$opened" ]; do
    kill -0 "$profpid" 2>/dev/null || break
    [ $(($(now_ms) - t0)) -lt 60000 ] || break
    if [ -z "$shown" ] && xdotool search --onlyvisible --name '^ Quorix' >/dev/null 2>&1; then shown=$(($(now_ms) - t0)); fi
    if [ -z "$opened" ] && port_open "$profpid"; then opened=$(($(now_ms) - t0)); fi
    sleep 0.01
  done
  if [ "$run" = "$runs" ] && kill -0 "$profpid" 2>/dev/null; then
    while [ $(($(now_ms) - t0)) -lt 6000 ]; do sleep 0.1; done
    p0="$(cpu_ticks "$profpid")"; s0="$(cpu_ticks "$simpid")"; w0="$(now_ms)"
    threads "$profpid" >"$root/threads0.txt"
    sleep "$idle_s"
    threads "$profpid" >"$root/threads1.txt"
    p1="$(cpu_ticks "$profpid")"; s1="$(cpu_ticks "$simpid")"; w1="$(now_ms)"
    # What keeps the idle program awake, thread by thread.
    echo "idle threads of QuorixProf over $idle_s s (thread, name, CPU ticks, wake-ups per second, CPU ms):"
    join -t $'\t' <(sort "$root/threads0.txt") <(sort "$root/threads1.txt") >"$root/threads.txt"
    awk -F'\t' -v s="$idle_s" '{printf "  %-8s %-18s %4d %8.1f %8.1f\n", $1, $2, $7 - $3, ($8 - $4) / s, ($9 - $5) / 1e6}' \
      "$root/threads.txt" | sort -k4 -n -r | head -12
    # The threads' CPU time summed from the scheduler's count: the idle
    # figure at a finer grain than the ticks below.
    idle_prog_exact="$(awk -F'\t' -v ms=$((w1 - w0)) '{t += $9 - $5} END {printf "%.5f", t / 1e6 / ms}' "$root/threads.txt")"
    hz="$(getconf CLK_TCK)"
    idle_prog="$(awk -v t=$((p1 - p0)) -v hz="$hz" -v ms=$((w1 - w0)) 'BEGIN {printf "%.4f", t / hz / (ms / 1000)}')"
    idle_sim="$(awk -v t=$((s1 - s0)) -v hz="$hz" -v ms=$((w1 - w0)) 'BEGIN {printf "%.4f", t / hz / (ms / 1000)}')"
    rss_kb="$(awk '/^VmRSS:/ {print $2}' /proc/"$profpid"/status)"
  fi
  kill -TERM "$profpid" 2>/dev/null || true
  rc=0
  wait "$profpid" 2>/dev/null || rc=$?
  profpid=
  printf 'start %d: window %s ms, first port open %s ms\n' "$run" "${shown:-none}" "${opened:-none}"
  if [ -z "$shown" ] || [ -z "$opened" ]; then
    # A start that never got there is counted apart, and what the program
    # said before it ended is kept in the output.
    failed=$((failed + 1))
    echo "start $run failed (exit status $rc); the program printed:" >&2
    tail -n 40 "$root/prof$run.txt" >&2 || true
    continue
  fi
  windows+=("$shown")
  opens+=("$opened")
done

stats() { printf '%s\n' "$@" | sort -n | awk 'NF {a[++n]=$1} END {if (n) printf "%d %d %d\n", a[1], a[int((n+1)/2)], a[n]; else print "-1 -1 -1"}'; }
read -r wmin wmed wmax < <(stats "${windows[@]}")
read -r omin omed omax < <(stats "${opens[@]}")
printf '%-40s %8s %8s %8s\n' "start (ms, $runs starts)" min median max
printf '%-40s %8d %8d %8d\n' "exec -> main window shown" "$wmin" "$wmed" "$wmax"
printf '%-40s %8d %8d %8d\n' "exec -> first gauge port open" "$omin" "$omed" "$omax"
printf '%-40s %8s\n' "idle CPU of QuorixProf (1.0 = a core)" "$idle_prog"
printf '%-40s %8s\n' "  the same from the scheduler's count" "$idle_prog_exact"
printf '%-40s %8s\n' "idle CPU of the gauge simulator" "$idle_sim"
printf '%-40s %8s\n' "RSS of QuorixProf, kB" "$rss_kb"
printf '%-40s %8s\n' "starts that failed" "$failed"
cat >"$out" <<JSON
{
  "runs": $runs,
  "failed_starts": $failed,
  "window_ms": {"min": $wmin, "median": $wmed, "max": $wmax, "each": [$(IFS=,; echo "${windows[*]}")]},
  "first_open_ms": {"min": $omin, "median": $omed, "max": $omax, "each": [$(IFS=,; echo "${opens[*]}")]},
  "idle_cpu_per_wall_program": $idle_prog,
  "idle_cpu_per_wall_program_scheduler": $idle_prog_exact,
  "idle_cpu_per_wall_simulator": $idle_sim,
  "rss_kb_program": $rss_kb
}
JSON
