#!/usr/bin/env bash
# The documented order of docs/install.md: scripts/run.sh's build (target
# quorix_run, no tests), then `cmake --install` into a temporary prefix, a
# look at the program folder, a C program built against the installed probe
# library through pkg-config and run, and the installed program started once: on
# no display (Qt's offscreen platform), with a home of its own, through its
# start steps, then told to terminate. It must end with status 0 and keep
# its running station in QZC.TMP. The prefix and the home go again.
# Usage: scripts/check-install.sh [PRESET]   (default: release, as documented;
# scripts/test.sh gives the debug tree it builds anyway)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
tree=build/$preset

scripts/run.sh --build-only "$preset"
work=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill -KILL "$program_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
cmake --install "$tree" --prefix "$prefix" >/dev/null

folder=$prefix/lib/quorix
missing=()
for f in QuorixProf Serivox Elvarin ZorvFxHook.so libquorix_ant.so libquorix_ant3.so Deutsch.LLNG English.LLNG \
         Mw.Wav End.Wav Personal DAT/Default.xlt dat/Quorix.xls Help/Quorix_DE/index.html \
         Help/Quorix_EN/index.html ANT_LibUsb.inf x64/FTDIBUS.inf readme.txt liesmich.txt; do
  [ -e "$folder/$f" ] || missing+=("$f")
done
for program in QuorixProf Serivox Elvarin; do
  [ -x "$folder/$program" ] || missing+=("$program (not executable)")
done
compgen -G "$folder/DEVICES/*.bmp" >/dev/null || missing+=("DEVICES/*.bmp")
[ "$(readlink -f "$prefix/bin/QuorixProf")" = "$(readlink -f "$folder/QuorixProf")" ] || missing+=("bin/QuorixProf")
[ -e "$prefix/share/polkit-1/actions/org.quorix.serivox.policy" ] || missing+=("the polkit action")
# The probe library for other measuring software: the library with its
# soname links, the header, the pkg-config file, the probes' udev rule.
libdir=$(dirname "$(find "$prefix" -name zelbrin.pc -path '*/pkgconfig/*' | head -n 1)")/..
for f in "$libdir/libZelbrin.so.2.0.0" "$libdir/libZelbrin.so.2" "$libdir/libZelbrin.so" \
         "$prefix/include/Zelbrin.h" "$libdir/pkgconfig/zelbrin.pc" "$folder/70-zelbrin-probes.rules"; do
  [ -e "$f" ] || missing+=("${f#"$prefix"/}")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "check-install: after building quorix_run, the installed program folder lacks:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi

# A C program builds against the installed probe library through pkg-config
# alone and lists the probes (none on a machine without one).
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046  # the flags are words
if ! cc -std=c99 -Wall -Werror probelib/tools/zelbrin_list.c $(pkg-config --cflags --libs zelbrin) \
      -o "$work/zelbrin-list" || ! LD_LIBRARY_PATH=$libdir "$work/zelbrin-list" >"$work/list.out" ||
   ! grep -Eq '^[0-9]+ probe\(s\)$' "$work/list.out"; then
  echo "check-install: a C program does not build or run against the installed probe library:" >&2
  cat "$work/list.out" >&2 2>/dev/null || true
  exit 1
fi
unset PKG_CONFIG_PATH

# The installed program once, as a user without a data folder yet starts it
# (the marker file "Personal" puts it into the documents folder).
home=$work/home
data=$home/Documents/QuorixProf
mkdir -p "$home/.config" "$work/run"
chmod 700 "$work/run"
printf 'XDG_DOCUMENTS_DIR="%s/Documents"\n' "$home" >"$home/.config/user-dirs.dirs"
env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" \
  XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/QuorixProf" DIAGLOG >"$work/program.out" 2>&1 &
program_pid=$!
failed() {
  echo "check-install: the installed QuorixProf $1; its output and log:" >&2
  cat "$work/program.out" >&2
  cat "$data"/LOG/* >&2 2>/dev/null || true
  exit 1
}
# Its start steps have started the devices (a few seconds; a loaded machine
# is given a minute).
started=
for _ in $(seq 1 600); do
  kill -0 "$program_pid" 2>/dev/null || break
  if grep -qs "StartAllDevices" "$data"/LOG/*; then started=1; break; fi
  sleep 0.1
done
[ -n "$started" ] || failed "did not get through its start"
kill -TERM "$program_pid"
rc=
for _ in $(seq 1 300); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    if wait "$program_pid"; then rc=0; else rc=$?; fi
    break
  fi
  sleep 0.1
done
[ -n "$rc" ] || failed "did not end within 30 s of SIGTERM"
program_pid=
[ "$rc" -eq 0 ] || failed "ended with status $rc after SIGTERM"
[ -s "$data/QZC.TMP" ] || failed "kept no running station (QZC.TMP)"
echo "check-install: $tree installed into a prefix has all its files; a C program built against its probe library; the installed program started and ended with status 0"
