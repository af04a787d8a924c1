#!/usr/bin/env bash
# Makes the user guide's screenshots again: builds guide_shots (and the simulator and language
# files it needs) and runs it, offscreen, into docs/images. Arguments name the runs to make
# (zefrocfg, zefrocfg15, doctor, upgrade, oxel; default all). ZEFRO_BUILD=DIR builds in DIR (default build/,
# configured by scripts/setup.sh when it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEFRO_BUILD:-build}
[ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || scripts/setup.sh
cmake --build "$build" --target guide_shots
QT_QPA_PLATFORM=offscreen "$build/bin/guide_shots" "$PWD/docs/images" "$@"
