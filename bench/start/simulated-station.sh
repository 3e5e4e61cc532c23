# Sourced by the start scripts: a home and data folder of their own under
# $root, the demonstration station written into it ($tool) and its gauges
# served by the simulator ($sim) in the background (scripts/simulated-gauges.sh,
# as the demonstration script does); sets data, simout and
# simpid, and returns once every gauge's COM port is listed.
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_STATE_HOME="$root/home/.local/state"
export XDG_DATA_HOME="$root/home/.local/share" XDG_CACHE_HOME="$root/home/.cache"
export XDG_RUNTIME_DIR="$root/run" QUORIX_PUBLIC_DOCUMENTS="$root/home/Documents" LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$QUORIX_PUBLIC_DOCUMENTS"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$QUORIX_PUBLIC_DOCUMENTS" >"$XDG_CONFIG_HOME/user-dirs.dirs"
data="$QUORIX_PUBLIC_DOCUMENTS/QuorixProf/"
mkdir -p "$data"
simout="$root/gaugesim.txt"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/simulated-gauges.sh"
# A start that is not complete shows in the measurements, so it goes on.
start_simulated_gauges || true
