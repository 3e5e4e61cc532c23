#!/usr/bin/env bash
# Many starts of QuorixProf with the simulated station (as start-time.sh:
# two gauges at COM1 and COM2, a home folder of its own) on a virtual
# display of its own, optionally under load, to find starts that fail.
# A start counts as good when the main window shows (title beginning
# " Quorix") within 60 s and the program then ends with status 0 on TERM.
# Of every other start the folder failed/<n>/ keeps the program's output,
# its exit status, the core (core_pattern "core": written in the program's
# working folder) and a backtrace of every thread (when gdb is there).
#   bench/start/start-many.sh <build-dir> <out-dir> [starts] [--busy N] [--beside 'command'] [--program P]
# --busy N: N busy loops run beside the starts; --beside: a command run
# over and over beside them (a test suite or a build); --program: another
# build of QuorixProf lying in the build's program folder (an older one, to
# compare). Prints a line per
# failed start and a summary; writes <out-dir>/summary.json.
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$2"
starts="${3:-100}"
shift $(( $# >= 3 ? 3 : $# ))
busy=0
beside=
program=
while [ $# -gt 0 ]; do
  case "$1" in
    --busy) busy="$2"; shift 2 ;;
    --beside) beside="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    *) echo "start-many: unknown option $1" >&2; exit 2 ;;
  esac
done

tool="$build/tools/quorix-demo-station"
sim="$build/sim/quorix-gaugesim"
prof="$(realpath -e "${program:-$build/ui/QuorixProf}" 2>/dev/null || echo "${program:-$build/ui/QuorixProf}")"
for f in "$tool" "$sim" "$prof"; do
  [ -x "$f" ] || { echo "start-many: $f is not built" >&2; exit 1; }
done
for c in xdotool Xvfb; do
  command -v "$c" >/dev/null || { echo "start-many: $c is needed" >&2; exit 1; }
done
command -v gdb >/dev/null || echo "start-many: without gdb the cores are kept without backtraces" >&2
mkdir -p "$out/failed"
out="$(cd "$out" && pwd)"

root="$(mktemp -d "${TMPDIR:-/tmp}/quorix-starts.XXXXXX")"
xpid= simpid= profpid=
loadpids=()
cleanup() {
  [ -n "$profpid" ] && kill -TERM "$profpid" 2>/dev/null && wait "$profpid" 2>/dev/null || true
  for p in "${loadpids[@]}"; do kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of its own: Xvfb picks a free number itself (-displayfd), so
# nothing else that starts virtual displays at the same time can take it.
exec 9>"$root/displayfd"
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp >"$root/xvfb.txt" 2>&1 &
xpid=$!
for _ in $(seq 1 200); do [ -s "$root/displayfd" ] && break; sleep 0.05; done
[ -s "$root/displayfd" ] || { echo "start-many: Xvfb did not start" >&2; cat "$root/xvfb.txt" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$root/displayfd")"
unset WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM

. "$(dirname "${BASH_SOURCE[0]}")/simulated-station.sh"

# The load beside the starts, each in a process group of its own.
for _ in $(seq 1 "$busy"); do
  setsid sh -c 'while :; do :; done' &
  loadpids+=($!)
done
if [ -n "$beside" ]; then
  setsid bash -c "while :; do $beside >/dev/null 2>&1 || true; done" &
  loadpids+=($!)
fi

ulimit -c unlimited
now_ms() { echo $(($(date +%s%N) / 1000000)); }
good=0 waited=0 failed=0 aborted=0 early=0 nowindow=0 badend=0
t_begin="$(now_ms)"
for run in $(seq 1 "$starts"); do
  dir="$root/start"
  rm -rf "$dir"
  mkdir -p "$dir"
  t0="$(now_ms)"
  (cd "$dir" && exec "$prof" </dev/null >"$dir/output.txt" 2>&1) &
  profpid=$!
  shown=
  while :; do
    kill -0 "$profpid" 2>/dev/null || break
    [ $(($(now_ms) - t0)) -lt 60000 ] || break
    if xdotool search --onlyvisible --name '^ Quorix' >/dev/null 2>&1; then shown=$(($(now_ms) - t0)); break; fi
    sleep 0.05
  done
  kind=
  if [ -z "$shown" ] && ! kill -0 "$profpid" 2>/dev/null; then kind=ended-before-window; fi
  [ -z "$shown" ] && [ -z "$kind" ] && kind=no-window-in-60s
  kill -TERM "$profpid" 2>/dev/null || true
  rc=0
  for _ in $(seq 1 300); do kill -0 "$profpid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$profpid" 2>/dev/null && { kill -ABRT "$profpid" 2>/dev/null || true; kind="${kind:-no-end-in-30s-after-term}"; }
  wait "$profpid" 2>/dev/null || rc=$?
  profpid=
  if [ -z "$kind" ] && [ "$rc" != 0 ]; then kind=bad-end-status; fi
  # A display that did not answer at once: the program waited for it.
  if grep -q "waiting for the display" "$dir/output.txt"; then
    waited=$((waited + 1))
    mkdir -p "$out/waited"
    cp "$dir/output.txt" "$out/waited/$run.txt"
  fi
  [ $((run % 50)) -eq 0 ] && echo "$run starts: $failed failed, $waited waited for the display" >&2
  if [ -z "$kind" ]; then
    good=$((good + 1))
    continue
  fi
  failed=$((failed + 1))
  case "$kind" in
    ended-before-window) early=$((early + 1)) ;;
    no-window-in-60s) nowindow=$((nowindow + 1)) ;;
    *) badend=$((badend + 1)) ;;
  esac
  [ "$rc" -gt 128 ] && [ "$rc" -ne 143 ] && aborted=$((aborted + 1))
  keep="$out/failed/$run"
  rm -rf "$keep"
  mkdir -p "$keep"
  cp "$dir/output.txt" "$keep/"
  printf 'kind: %s\nexit status: %s\nwindow after: %s ms\n' "$kind" "$rc" "${shown:-none}" >"$keep/status.txt"
  core="$(ls "$dir"/core* 2>/dev/null | head -n 1 || true)"
  if [ -n "$core" ]; then
    mv "$core" "$keep/core"
    if command -v gdb >/dev/null; then
      gdb -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' "$prof" "$keep/core" >"$keep/backtrace.txt" 2>&1 || true
    fi
  fi
  echo "start $run: $kind (exit status $rc)$( [ -n "$core" ] && echo ', core and backtrace kept')" >&2
  tail -n 5 "$dir/output.txt" | sed 's/^/    /' >&2 || true
done
t_end="$(now_ms)"

printf '%-36s %8s\n' "starts" "$starts"
printf '%-36s %8s\n' "good (window shown, status 0 on TERM)" "$good"
printf '%-36s %8s\n' "waited for the display" "$waited"
printf '%-36s %8s\n' "failed" "$failed"
printf '%-36s %8s\n' "  of them ended by a signal (abort)" "$aborted"
printf '%-36s %8s\n' "busy loops beside" "$busy"
printf '%-36s %8s\n' "minutes" "$(( (t_end - t_begin) / 60000 ))"
cat >"$out/summary.json" <<JSON
{
  "starts": $starts,
  "good": $good,
  "waited_for_display": $waited,
  "failed": $failed,
  "ended_by_signal": $aborted,
  "ended_before_window": $early,
  "no_window_in_60s": $nowindow,
  "bad_end": $badend,
  "busy_loops": $busy,
  "beside": "$(printf '%s' "$beside" | sed 's/"/\\"/g')",
  "seconds": $(( (t_end - t_begin) / 1000 ))
}
JSON
