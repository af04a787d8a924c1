# shellcheck shell=bash
# Shared by the package tests (sourced): a scratch folder removed at exit with the processes the
# test started, the failure count, and the run of an installed zefrocfg against an installed
# zefrosim. The caller sets `set -euo pipefail` first.

work=$(cd "$(mktemp -d)" && pwd -P)  # the real path: the program sees its own folder resolved
sim_pid=""
app_pid=""
cleanup_hooks=()
cleanup() {
  set +e  # every step of the clean-up runs
  if [ -n "$app_pid" ]; then
    # strace holds off fatal signals while it traces: the traced program is ended, strace ends with it.
    traced=$(cat /proc/"$app_pid"/task/*/children 2>/dev/null)
    # shellcheck disable=SC2086  # one or no process id
    [ -n "$traced" ] && kill -KILL $traced 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  for hook in "${cleanup_hooks[@]}"; do "$hook"; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  "$@" || fail "$what"
}
finish() {  # finish TEST_NAME SUCCESS_TEXT
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: $2"
}

# run_against_sim ROOT [chroot]: starts ROOT/usr/bin/zefrosim and ROOT/usr/bin/zefrocfg (offscreen,
# a fresh home) on its port, directly or inside `chroot ROOT`, and checks that zefrocfg sends
# requests (the simulator's frame log) and reads a language file from share/zefrocfg/lang (its
# file opens, traced with strace). Waits at most about two minutes for both.
run_against_sim() {
  local root=$1 mode=${2:-}
  local seen_root=$root scratch=$work/run scratch_seen=$work/run
  local -a run=()
  if [ "$mode" = chroot ]; then
    seen_root=""
    run=(chroot "$root")
    scratch=$root/tmp/zefro-run
    scratch_seen=/tmp/zefro-run
  fi
  mkdir -p "$scratch/home"
  "${run[@]}" "$seen_root/usr/bin/zefrosim" --log "$scratch_seen/frames.log" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  local port=""
  for _ in $(seq 100); do
    port=$(head -n1 "$work/sim.out" 2>/dev/null || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$work/sim.err" >&2; fail "the simulator gave no port"; return; }

  env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch_seen/home" QT_QPA_PLATFORM=offscreen \
    strace -f -qq -e trace=openat -o "$work/opens.log" "${run[@]}" "$seen_root/usr/bin/zefrocfg" --port "$port" \
    >"$work/app.out" 2>&1 &
  app_pid=$!
  local lang_dir=$seen_root/usr/share/zefrocfg/lang lang_read="" requests=""
  for _ in $(seq 1200); do
    lang_read=$(grep -E "openat\(.*\"$lang_dir/_[A-Z]+\.lang\".*= [0-9]+$" "$work/opens.log" 2>/dev/null | head -n1 || true)
    requests=$(grep -c '^> ' "$scratch/frames.log" 2>/dev/null || true)
    [ -n "$lang_read" ] && [ "${requests:-0}" -gt 0 ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  check "zefrocfg read a language file from share/zefrocfg/lang" [ -n "$lang_read" ]
  check "zefrocfg sent requests to the simulator" [ "${requests:-0}" -gt 0 ]
  if ! kill -0 "$app_pid" 2>/dev/null; then
    fail "zefrocfg ended early"
    cat "$work/app.out" >&2
  fi
}
