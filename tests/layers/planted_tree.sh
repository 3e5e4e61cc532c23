# Sourced by the planted-tree tests: each case writes one file into an
# otherwise empty tree and runs CHECK_SCRIPT over it, which must exit as the
# case expects. Set `check` before sourcing; `finish` ends with the verdict.

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# plant FILE CONTENT WANT LABEL: CONTENT is the file's whole text, WANT the
# expected exit code, LABEL what a failure names.
plant() {
  local file="$1" content="$2" want="$3" label="$4"
  rm -rf "$work/tree"
  mkdir -p "$work/tree/$(dirname "$file")"
  printf '%s' "$content" > "$work/tree/$file"
  set +e
  out="$(python3 "$check" "$work/tree" 2>&1)"
  got=$?
  set -e
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $file $label: exit $got, expected $want"
    echo "$out"
    failures=$((failures + 1))
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
  fi
  echo "$1"
}
