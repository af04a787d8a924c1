#!/usr/bin/env bash
# Builds, starts the controller simulator and starts zefrocfg attached to it. Extra arguments go
# to the simulator (for example: --fw 14 --rev C; --fw 13 shows zefrocfg handing over to Oxel).
# The simulator, and the Xvfb started when there is no display, stay until every program of bin/
# started from here has closed: zefrocfg and whatever it handed over to. ZEFRO_BUILD=DIR runs a
# tree built elsewhere and skips the setup.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEFRO_BUILD:-}
[ -n "$build" ] || { scripts/setup.sh; build=build; }
bin=$(cd "$build/bin" && pwd -P)
# The programs started from here, directly or by a hand-off, carry this in their environment.
export ZEFRO_RUN_TAG="$$.$(date +%s%N)"
tmp=$(mktemp -d)
pids=()
sim_pid=
cleanup() {
  ((${#pids[@]} == 0)) || kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The process ids of this run's programs of bin/ still running, the simulator aside.
ours() {
  local p exe
  for p in /proc/[0-9]*; do
    [ "${p#/proc/}" != "$sim_pid" ] || continue
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [ "${exe%/*}" = "$bin" ] || continue
    if grep -qsxz "ZEFRO_RUN_TAG=$ZEFRO_RUN_TAG" "$p/environ"; then echo "${p#/proc/}"; fi
  done
}
trap 'kill $(ours) 2>/dev/null; exit 130' INT TERM

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under Xvfb" >&2
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$tmp/display")"
fi

: >"$tmp/port"
"$bin/zefrosim" "$@" >>"$tmp/port" &
sim_pid=$!
pids+=("$sim_pid")
port=
for _ in $(seq 50); do
  port=$(head -n1 "$tmp/port")
  [ -n "$port" ] || ! kill -0 "$sim_pid" 2>/dev/null && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator did not start" >&2; exit 1; }
echo "Simulator on $port (process $sim_pid)"

"$bin/zefrocfg" --port "$port" || echo "zefrocfg ended with status $?" >&2
while [ -n "$(ours)" ]; do sleep 1; done
