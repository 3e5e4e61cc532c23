#!/usr/bin/env bash
# The README's run command without a display: scripts/quorixprof starts the
# simulated station on a virtual display of its own, presses the request
# keys, prints the values that arrived and saves a screenshot; a stop signal
# then ends QuorixProf the orderly way, which keeps the running station in
# its temporary station file, before the display goes.
#   no_display_run_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/quorix-nodisplay.XXXXXX")"
run_pid=
# Ends the run: a stop signal first, then, should it not end within its
# bound, its whole process group, so the test never hangs on a stuck run.
cleanup() {
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
    kill -TERM "$run_pid" 2>/dev/null || true
    local end=$((SECONDS + 30))
    while kill -0 "$run_pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
    kill -KILL -- "-$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- output ---" >&2
  cat "$work/out" >&2 || true
  echo "--- gauge simulator ---" >&2
  cat "$root/gaugesim.txt" >&2 || true
  if [ -n "$run_pid" ]; then
    echo "--- processes of the run ---" >&2
    ps -o pid,stat,etime,args -g "$run_pid" >&2 || true
  fi
  exit 1
}

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
root="$work/home/.local/state/quorix-demo"
data="$root/Documents/QuorixProf/"

# No display, a home and runtime folder of its own (no other QuorixProf of
# this user is disturbed, none is found running).
# A process group of its own (setsid), so a run that hangs can be ended whole.
setsid env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM \
  HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/home/.local/state" \
  XDG_CONFIG_HOME="$work/home/.config" \
  "$src/scripts/quorixprof" --build "$build" --demo >"$work/out" 2>&1 &
run_pid=$!

# Bounded waits on what the run prints, in seconds of real time (on a loaded
# machine a count of short sleeps takes much longer than it says).
wait_for() {
  local text="$1" end=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$end" ]; do
    grep -qF -- "$text" "$work/out" && return 0
    kill -0 "$run_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
wait_for "QuorixProf keeps running" 140 || fail "the run did not show its values"

grep -q "No display: QuorixProf runs on a virtual display" "$work/out" || fail "no virtual display announced"
grep -q "COM1  F5  ->  DAT/Caliper.txt: " "$work/out" || fail "no value of COM1 printed"
grep -q "COM2  F6  ->  DAT/Gauge730HK.txt: " "$work/out" || fail "no value of COM2 printed"
[ -s "${data}DAT/Caliper.txt" ] || fail "no text file of COM1"
shot="$root/screenshot.png"
grep -qF "Screenshot of QuorixProf: $shot" "$work/out" || fail "screenshot not announced"
[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the screenshot is no PNG"
[ "$(stat -c %s "$shot")" -gt 1000 ] || fail "the screenshot is empty"
# Kept beside the tests: the demonstration's screen, device list included.
cp "$shot" "$build/tests/ui/installed/demo-screenshot.png" || true

# The stop signal: QuorixProf ends the orderly way, the display only after it.
rm -f "${data}QZC.TMP"
kill -TERM "$run_pid"
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ]; do
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$run_pid" 2>/dev/null && fail "the run did not end within 60 s of TERM"
rc=0
wait "$run_pid" || rc=$?
run_pid=
[ -s "${data}QZC.TMP" ] || fail "the temporary station file was not written (exit code $rc)"
# UTF-16LE: the section of COM1 is there. Converted into a file first: with
# pipefail, a grep -q that stops reading at the match can end iconv by
# SIGPIPE before its last write, which would fail the pipe.
iconv -f UTF-16LE -t UTF-8 "${data}QZC.TMP" >"$work/qzc.txt" 2>/dev/null || fail "QZC.TMP is no UTF-16LE text"
grep -qF '[COM_1]' "$work/qzc.txt" || fail "QZC.TMP holds no COM1"
cat "$work/out"
echo "ok"
