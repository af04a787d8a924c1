# shellcheck shell=bash
# Shared by the package tests (sourced): a scratch folder removed at exit with the processes the
# test started, the failure count, and the run of an installed zefrocfg against an installed
# zefrosim. The caller sets `set -euo pipefail` first.

work=$(cd "$(mktemp -d)" && pwd -P)  # the real path: the program sees its own folder resolved
sim_pid=""
app_pid=""
cleanup_hooks=()
stop_programs() {
  if [ -n "$app_pid" ]; then
    # strace holds off fatal signals while it traces: the traced program is ended, strace ends with it.
    traced=$(cat /proc/"$app_pid"/task/*/children 2>/dev/null || true)
    # shellcheck disable=SC2086  # one or no process id
    [ -z "$traced" ] || kill -KILL $traced 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true  # the status of a killed program
  fi
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  app_pid=""
  sim_pid=""
}
cleanup() {
  set +e  # every step of the clean-up runs
  stop_programs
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

# run_against_sim MODE ROOT PROGRAM LANG_FOLDER [SIMULATOR OPTION...]: starts ROOT/usr/bin/zefrosim
# and ROOT/usr/bin/PROGRAM (offscreen, a fresh home) on its port, directly (MODE direct) or inside
# `chroot ROOT` (MODE chroot), and checks that the program sends requests (the simulator's frame
# log) and reads a language file from share/zefrocfg/LANG_FOLDER (its file opens, traced with
# strace). Waits at most about two minutes for both, then stops both programs.
run_against_sim() {
  local mode=$1 root=$2 program=$3 lang_folder=$4
  shift 4
  local seen_root=$root scratch=$work/run-$program scratch_seen=$work/run-$program
  local -a run=()
  if [ "$mode" = chroot ]; then
    seen_root=""
    run=(chroot "$root")
    scratch=$root/tmp/zefro-run-$program
    scratch_seen=/tmp/zefro-run-$program
  fi
  mkdir -p "$scratch/home"
  "${run[@]}" "$seen_root/usr/bin/zefrosim" "$@" --log "$scratch_seen/frames.log" >"$scratch/sim.out" \
    2>"$scratch/sim.err" &
  sim_pid=$!
  local port=""
  for _ in $(seq 100); do
    port=$(head -n1 "$scratch/sim.out" 2>/dev/null || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    cat "$scratch/sim.err" >&2
    fail "the simulator gave $program no port"
    stop_programs
    return
  fi

  env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch_seen/home" QT_QPA_PLATFORM=offscreen \
    strace -f -qq -e trace=openat -o "$scratch/opens.log" "${run[@]}" "$seen_root/usr/bin/$program" --port "$port" \
    >"$scratch/app.out" 2>&1 &
  app_pid=$!
  local lang_dir=$seen_root/usr/share/zefrocfg/$lang_folder lang_read="" requests=""
  for _ in $(seq 1200); do
    lang_read=$(grep -E "openat\(.*\"$lang_dir/_[A-Z]+\.lang\".*= [0-9]+$" "$scratch/opens.log" 2>/dev/null | head -n1 || true)
    requests=$(grep -c '^> ' "$scratch/frames.log" 2>/dev/null || true)
    [ -n "$lang_read" ] && [ "${requests:-0}" -gt 0 ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  check "$program read a language file from share/zefrocfg/$lang_folder" [ -n "$lang_read" ]
  check "$program sent requests to the simulator" [ "${requests:-0}" -gt 0 ]
  if ! kill -0 "$app_pid" 2>/dev/null; then
    fail "$program ended early"
    cat "$scratch/app.out" >&2
  fi
  stop_programs
}
