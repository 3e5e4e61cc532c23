#!/usr/bin/env bash
# The documented order of docs/install.md in a build tree: what
# scripts/run.sh builds (target quorix_run, no tests) is all that
# `cmake --install` needs. Builds that target, installs into a temporary
# prefix and checks the program folder; the prefix goes again.
# Usage: scripts/check-install.sh BUILD_DIR (configured already)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:?usage: scripts/check-install.sh BUILD_DIR}

cmake --build "$tree" --target quorix_run
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$tree" --prefix "$prefix" >/dev/null

folder=$prefix/lib/quorix
missing=()
for f in QuorixProf Serivox Elvarin ZorvFxHook.so libquorix_ant.so libquorix_ant3.so Deutsch.LLNG English.LLNG \
         Mw.Wav End.Wav Personal DAT/Default.xlt dat/Quorix.xls Help/Quorix_DE/index.html \
         Help/Quorix_EN/index.html ANT_LibUsb.inf x64/FTDIBUS.inf; do
  [ -e "$folder/$f" ] || missing+=("$f")
done
for program in QuorixProf Serivox Elvarin; do
  [ -x "$folder/$program" ] || missing+=("$program (not executable)")
done
compgen -G "$folder/DEVICES/*.bmp" >/dev/null || missing+=("DEVICES/*.bmp")
[ "$(readlink -f "$prefix/bin/QuorixProf")" = "$(readlink -f "$folder/QuorixProf")" ] || missing+=("bin/QuorixProf")
[ -e "$prefix/share/polkit-1/actions/org.quorix.serivox.policy" ] || missing+=("the polkit action")

if [ ${#missing[@]} -gt 0 ]; then
  echo "check-install: after building quorix_run, the installed program folder lacks:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "check-install: quorix_run built all that cmake --install puts into $folder"
