#!/usr/bin/env bash
# Installs what the build needs (Debian packages) and configures and builds a tree. A second run
# installs nothing and rebuilds only what changed.
#   scripts/setup.sh             the normal build in build/
#   scripts/setup.sh --sanitize  every program with address and undefined-behaviour checks, in build-asan/
#   scripts/setup.sh --fuzz      clang with libFuzzer: the fuzz programs, in build-fuzz/
#   scripts/setup.sh --windows   the Qt-free libraries cross-compiled for 64-bit Windows with
#                                mingw-w64, in build-windows/ (a compile check: nothing there runs)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  "" | --sanitize | --fuzz | --windows) ;;
  *) echo "usage: scripts/setup.sh [--sanitize | --fuzz | --windows]" >&2; exit 2 ;;
esac

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  libjpeg-dev libsimpleini-dev libgtest-dev
  xvfb xauth xdotool clang-format-14 poppler-utils
  dpkg-dev file strace desktop-file-utils
)
# The package test (tests/install) makes the .deb (cpack: dpkg-shlibdeps, file), traces
# the installed program's file opens (strace) and checks its desktop entries.
# libFuzzer and clang's sanitizer runtimes come with Debian's compiler-rt package.
[ "$mode" = --fuzz ] && PACKAGES+=(clang libclang-rt-14-dev)
# The posix thread model of mingw-w64 has std::thread and std::mutex.
[ "$mode" = --windows ] && PACKAGES+=(g++-mingw-w64-x86-64-posix)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

targets=()
case "$mode" in
  "")
    dir=build
    options=()
    ;;
  --sanitize)
    dir=build-asan
    options=(-DZEFRO_SANITIZE=address,undefined)
    ;;
  --fuzz)
    dir=build-fuzz
    options=(-DCMAKE_CXX_COMPILER=clang++ -DZEFRO_FUZZ=ON -DZEFRO_WITH_UI=OFF)
    targets=(--target protocol_reply_libfuzzer settings_lang_libfuzzer calibration_mapfile_libfuzzer
             config_file_libfuzzer protocol_reply_fuzz settings_lang_fuzz calibration_mapfile_fuzz
             config_file_fuzz oxel_configfile_libfuzzer oxel_mapfile_libfuzzer oxel_configfile_fuzz
             oxel_mapfile_fuzz)
    ;;
  --windows)
    dir=build-windows
    options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/MingwW64.cmake" -DZEFRO_CORE_ONLY=ON)
    ;;
esac

[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja "${options[@]}"
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
