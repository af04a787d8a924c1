#!/usr/bin/env bash
# Builds, starts the controller simulator and starts zefrocfg attached to it. Extra arguments go
# to the simulator (for example: --fw 14 --rev C). Closing zefrocfg stops the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

sim_out=$(mktemp)
build/bin/zefrosim "$@" >"$sim_out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -f "$sim_out"' EXIT
for _ in $(seq 50); do
  port=$(head -n1 "$sim_out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator did not start" >&2; exit 1; }
echo "Simulator on $port"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under Xvfb" >&2
  xvfb-run -a build/bin/zefrocfg --port "$port"
else
  build/bin/zefrocfg --port "$port"
fi
