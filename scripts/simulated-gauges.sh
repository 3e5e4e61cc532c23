# Sourced by scripts/demo-station.sh and bench/start/simulated-station.sh.
#
# start_simulated_gauges: the demonstration station written into the data
# folder $data by $tool (quorix-demo-station), and its gauges served on
# pseudo-terminals by the simulator $sim (quorix-gaugesim) in the background,
# its lines in $simout. Sets simpid (the caller stops the simulator) and
# returns 0 once every gauge's COM port is listed; 1 when the simulator ended
# or 10 s passed before.
start_simulated_gauges() {
  "$tool" write "$data" || { echo "simulated gauges: the station was not written into $data" >&2; exit 1; }
  local args=() count=0 com kind
  while IFS=$'\t' read -r com kind; do
    args+=(--gauge "$kind" --com "$com")
    count=$((count + 1))
  done < <("$tool" gauges)

  : >"$simout"
  "$sim" --data-dir "$data" "${args[@]}" >"$simout" 2>&1 &
  simpid=$!
  # The simulator prints one line per gauge once its port is entered.
  for _ in $(seq 1 200); do
    [ "$(grep -c $'\tCOM' "$simout" || true)" -ge "$count" ] && return 0
    kill -0 "$simpid" 2>/dev/null || break
    sleep 0.05
  done
  [ "$(grep -c $'\tCOM' "$simout" || true)" -ge "$count" ]
}
