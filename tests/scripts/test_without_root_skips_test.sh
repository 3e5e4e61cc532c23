#!/usr/bin/env bash
# scripts/test-without-root.sh over a build tree the user nobody cannot reach
# (below a folder of mode 0700): it skips and says why; with CI set the skip
# fails the run, with the same reason.
#   test_without_root_skips_test.sh SCRIPT
set -euo pipefail
script="$1"
# The script runs its programs as nobody only when run as root.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root, as the step runs only as root"
  exit 77
fi
if [ ! -x /usr/bin/setpriv ]; then
  echo "skipped: setpriv is not installed (Debian package util-linux)"
  exit 77
fi
closed="$(mktemp -d)"
trap 'rm -rf "$closed"' EXIT
chmod 0700 "$closed"
mkdir -p "$closed/build"
reason="the user nobody cannot read $closed/build/"

failures=0
# check LABEL WANT OUTPUT GOT
check() {
  if [ "$4" -ne "$2" ] || [[ "$3" != *"skipped: $reason"* ]]; then
    echo "FAIL: $1: exit $4, expected $2 with the reason '$reason'; it said:"
    echo "$3"
    failures=$((failures + 1))
  fi
}
set +e
out="$(env -u CI "$script" "$closed/build" 2>&1)"
check "without CI" 0 "$out" $?
out="$(CI=true "$script" "$closed/build" 2>&1)"
check "with CI=true" 1 "$out" $?
set -e
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "a skip says why, and fails a CI run"
