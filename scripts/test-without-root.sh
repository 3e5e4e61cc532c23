#!/usr/bin/env bash
# Runs the test programs whose results depend on the rights of the user that
# runs them once more as the user nobody (uid and gid 65534, no other
# groups), as setpriv makes it. For a suite run as root (the CI), where file
# modes, a tty's exclusive mode and real-time priority stop nobody, so a test
# that assumes root's rights passes there and fails for every other user.
#   scripts/test-without-root.sh BUILD_DIR
# Run as another user it has nothing to add: the suite ran as that user.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"

# Each program with why its results depend on rights.
programs=(
  # The serial port takes its tty exclusively, which only root passes; a
  # PORTS.INI in a data folder that cannot be listed.
  tests/links/serial/links_serial_tests
  # Time-critical workers ask for real-time priority (CAP_SYS_NICE or an
  # rtprio limit) and run at normal priority without it.
  tests/links/common/links_common_tests
  # An atomic write gives the new file the old one's owner, which only root
  # may; file modes.
  tests/platform/files/platform_files_tests
  # The virtual ports' folder is named by the user's id and shared by mode.
  tests/platform/vserial/platform_vserial_tests
  # The no-rights cases: as the suite's user here, not through a child that
  # drops root's rights.
  tests/platform/driverpkg/platform_driverpkg_tests
  tests/tools/serivox/tools_serivox_tests
  tests/tools/preinstaller/tools_preinstaller_tests
  tests/tools/elvarin/tools_elvarin_tests
)

# A step that cannot run says why. Under the CI (CI set) it fails the run:
# the CI runs as root so that these programs are tried as another user, and
# a run that never tried them has not passed.
skip() {
  echo "skipped: $1"
  if [ -n "${CI:-}" ]; then
    echo "the run as the user nobody was skipped, which fails a CI run (CI=$CI)"
    exit 1
  fi
  exit 0
}

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the suite already ran as the user $(id -un)"
  exit 0
fi
if [ ! -x /usr/bin/setpriv ]; then
  skip "setpriv is not installed (Debian package util-linux)"
fi
as_nobody=(/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups --)
# The user must reach the build tree and the sources its tests read; a tree
# below a folder closed to others (a home of mode 0700) cannot be tried.
for path in "$build/${programs[0]}" "$PWD/CMakeLists.txt"; do
  if ! "${as_nobody[@]}" test -r "$path"; then
    skip "the user nobody cannot read $path (a folder on the way is closed to others)"
  fi
done

# A home, a temporary folder and a runtime folder of the user's own, as a
# login gives them.
own="$(mktemp -d)"
trap 'rm -rf "$own"' EXIT
chmod 0755 "$own"
for folder in home tmp run; do
  install -d -m 0700 -o 65534 -g 65534 "$own/$folder"
done

failed=()
for program in "${programs[@]}"; do
  if [ ! -x "$build/$program" ]; then
    echo "$program: not built"
    failed+=("$program")
    continue
  fi
  log="$own/$(basename "$program").log"
  if (cd "$(dirname "$build/$program")" &&
      HOME="$own/home" TMPDIR="$own/tmp" XDG_RUNTIME_DIR="$own/run" USER=nobody LOGNAME=nobody \
        timeout 300 "${as_nobody[@]}" "$build/$program" --gtest_brief=1) >"$log" 2>&1; then
    skipped="$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}\.$/, \1 skipped/p' "$log")"
    echo "$program: passed as nobody$skipped"
  else
    cat "$log"
    echo "$program: FAILED as nobody"
    failed+=("$program")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "${#failed[@]} test program(s) failed as the user nobody: ${failed[*]}"
  exit 1
fi
