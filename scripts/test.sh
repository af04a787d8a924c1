#!/usr/bin/env bash
# Builds and runs every test (windows offscreen) after checking the sources' house style
# (scripts/format.sh --check). Further arguments go to ctest.
#   scripts/test.sh                   the normal build in build/
#   scripts/test.sh --sanitize        the whole suite with address and undefined-behaviour checks (build-asan/)
#   scripts/test.sh --fuzz [SECONDS]  each libFuzzer program for SECONDS (default 60), clang (build-fuzz/)
#   scripts/test.sh --windows         only the Windows cross build of the Qt-free libraries (build-windows/)
# The normal run includes the Windows cross build before the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

case "${1:-}" in
  --sanitize)
    shift
    scripts/setup.sh --sanitize
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" "$@"
    ;;
  --fuzz)
    seconds=${2:-60}
    scripts/setup.sh --fuzz
    for fuzzer in protocol_reply settings_lang calibration_mapfile config_file osc_recording card_file upgrade_file; do
      corpus=build-fuzz/corpus/$fuzzer
      mkdir -p "$corpus" build-fuzz/crashes
      echo "== ${fuzzer}_libfuzzer for ${seconds} s (corpus $corpus)"
      "build-fuzz/bin/${fuzzer}_libfuzzer" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix=build-fuzz/crashes/
    done
    ;;
  --windows)
    scripts/setup.sh --windows
    ;;
  *)
    scripts/setup.sh
    scripts/format.sh --check
    echo "== Windows cross build of the Qt-free libraries (build-windows/)"
    scripts/setup.sh --windows
    ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
    ;;
esac
