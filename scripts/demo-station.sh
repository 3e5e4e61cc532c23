#!/usr/bin/env bash
# The simulated measuring station: gauges of the catalogue served on
# pseudo-terminals, a data folder of its own whose PORTS.INI points COM1 and
# COM2 at them and whose station file binds each to a request key and a text
# file, then QuorixProf on that folder. The simulator ends with QuorixProf.
#
#   scripts/demo-station.sh [--build DIR] [--root DIR] [--check] [-- QuorixProf arguments]
#
#   --build DIR  the build tree (default build/release)
#   --root DIR   where the demo keeps its folders
#                (default ${XDG_STATE_HOME:-~/.local/state}/quorix-demo)
#   --check      start the simulator, build the device set from the demo
#                folder as QuorixProf does, compare it with the demo and end
#   --show-run   (on a virtual display) once QuorixProf runs, press each
#                gauge's request key, print the values that arrived in the
#                text files and save a screenshot into the demo root
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build/release"
root="${XDG_STATE_HOME:-$HOME/.local/state}/quorix-demo"
check=0
show=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --root) root="$2"; shift 2 ;;
    --check) check=1; shift ;;
    --show-run) show=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
build="$(cd "$build" && pwd)"
mkdir -p "$root"
root="$(cd "$root" && pwd)"

tool="$build/tools/quorix-demo-station"
sim="$build/sim/quorix-gaugesim"
prof="$build/ui/QuorixProf"
for f in "$tool" "$sim"; do
  [ -x "$f" ] || { echo "demo-station: $f is not built" >&2; exit 1; }
done

# QuorixProf's data folder is <documents folder>/QuorixProf/, the personal
# one from the XDG user folders, the public one from QUORIX_PUBLIC_DOCUMENTS.
# Both point into the demo's root, so whichever the program folder's marker
# files choose, the operator's own data folder is never touched.
docs="$root/Documents"
data="$docs/QuorixProf/"
config="$root/config"
mkdir -p "$data" "$config"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$docs" >"$config/user-dirs.dirs"

simout="$root/gaugesim.txt"
simpid=
stop_sim() {
  [ -n "$simpid" ] || return 0
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
}
trap stop_sim EXIT
# A stop signal ends the script through its exit path, so the simulator goes
# too.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

. "$repo/scripts/simulated-gauges.sh"
if ! start_simulated_gauges; then
  echo "demo-station: the gauge simulator did not start:" >&2
  cat "$simout" >&2
  exit 1
fi

if [ "$check" = 1 ]; then
  "$tool" check "$data"
  exit $?
fi

echo "Simulated station in $data:"
while IFS=$'\t' read -r kind path com; do
  echo "  $com  $kind  ($path)"
done <"$simout"
echo "Values go to text files in ${data}DAT/."
[ -x "$prof" ] || { echo "demo-station: $prof is not built" >&2; exit 1; }
XDG_CONFIG_HOME="$config" QUORIX_PUBLIC_DOCUMENTS="$docs" "$prof" "$@" </dev/null &
profpid=$!
# From now on a stop signal asks QuorixProf to end (its orderly path); the
# simulator stops once it has.
stopping=0
forward() {
  stopping=1
  kill -TERM "$profpid" 2>/dev/null || true
}
trap forward HUP INT TERM

lines_of() { if [ -f "$1" ]; then tr -cd '\n' <"$1" | wc -c; else echo 0; fi; }

# The run on a virtual display shows what the station does: each request key
# is pressed (again every few seconds until the gauge's value has arrived:
# during QuorixProf's first seconds of start-up values are not taken yet),
# the new lines of the text files are printed and the screen is saved.
show_run() {
  local display_tool="$build/tools/quorix-demo-display"
  if [ ! -x "$display_tool" ]; then
    echo "demo-station: $display_tool is not built; no keys are pressed" >&2
    return 0
  fi
  local com key file path before waited
  echo "Pressing the request keys on the virtual display $DISPLAY:"
  while IFS=$'\t' read -r com key file; do
    path="$data$file"
    before="$(lines_of "$path")"
    waited=0
    while [ "$stopping" = 0 ] && kill -0 "$profpid" 2>/dev/null && [ "$waited" -lt 600 ]; do
      # A press the display refused (a loaded server, one that is busy
      # with another client) is made again on the next round.
      if [ $((waited % 30)) = 0 ]; then
        "$display_tool" key "$key" || true
      fi
      [ "$(lines_of "$path")" -gt "$before" ] && break
      sleep 0.1
      waited=$((waited + 1))
    done
    [ "$stopping" = 0 ] || return 0
    if [ "$(lines_of "$path")" -gt "$before" ]; then
      tail -n +"$((before + 1))" "$path" | tr -d '\r' | while IFS= read -r line; do
        echo "  COM$com  $key  ->  $file: $line"
      done
    else
      echo "  COM$com  $key  ->  no value arrived in $file"
    fi
  done < <("$tool" keys)
  local shot="$root/screenshot.png"
  if "$display_tool" shot "$shot"; then
    echo "Screenshot of QuorixProf: $shot"
  fi
  echo "QuorixProf keeps running; Ctrl-C ends it."
}
[ "$show" = 1 ] && show_run

rc=0
while :; do
  if wait "$profpid"; then rc=0; else rc=$?; fi
  kill -0 "$profpid" 2>/dev/null || break
done
exit "$rc"
