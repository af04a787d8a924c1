#!/usr/bin/env bash
# The installed programs: builds the .deb with cpack, checks its control fields and the tree it
# installs (programs, links, language files, desktop entries, icons, udev rule), asks apt whether it
# would install, unpacks it into a throwaway root and starts the unpacked zefrocfg and Oxel
# (offscreen) against the unpacked zefrosim: each must send requests and read its language file
# from share/zefrocfg.
#   deb_install_test.sh BUILD_DIR   (CPACK names the cpack program; by default the one on the path)
set -euo pipefail

build=$(cd "${1:?usage: deb_install_test.sh BUILD_DIR}" && pwd)
# shellcheck source=tests/install/lib.sh
. "$(dirname "$0")/lib.sh"

# --- the package ---------------------------------------------------------------------------
"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack did not make the package"
  exit 1
}
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "cpack made no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
check "package name" [ "$(field Package)" = zefrocfg ]
check "architecture" [ "$(field Architecture)" = "$(dpkg --print-architecture)" ]
depends=$(field Depends)
echo "Depends: $depends"
# Every dependency is a Debian package (known to dpkg on this machine, where the build's runtime is
# installed) and none is a development package; the Qt 6 runtime is among them.
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
  name=$(sed -E 's/^ *([^ (|]+).*/\1/' <<<"$clause")
  check "dependency $name is a known Debian package" dpkg-query -W "$name" >/dev/null
  case $name in *-dev) fail "dependency $name is a development package" ;; esac
done
for runtime in libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qE "(^|, )$runtime( |,|$)" <<<"$depends" || fail "Depends lacks $runtime"
done

# The script that has udev read the serial rule after installation.
dpkg-deb -e "$deb" "$work/control"
check "postinst is executable" [ -x "$work/control/postinst" ]
check "postinst is a valid shell script" sh -n "$work/control/postinst"

# apt resolves the package's dependencies (a simulation: nothing is installed).
if command -v apt-get >/dev/null; then
  apt-get install -s -q "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get would not install the package"
  }
fi

# --- the installed tree --------------------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
for program in zefrocfg Oxel; do
  link=$usr/bin/$program
  check "bin/$program is a link" [ -L "$link" ]
  target=$(readlink "$link")
  check "bin/$program points to a program beside it ($target)" [ "$target" = "$(basename "$target")" ]
  check "bin/$target is an executable" [ -x "$usr/bin/$target" ]
done
check "bin/zefrosim is an executable" [ -x "$usr/bin/zefrosim" ]
# Each generation's program finds the other by pattern in their shared folder.
for pattern in 'zefrocfg-3.0*' 'Oxel-1.3*'; do
  matches=$(find "$usr/bin" -maxdepth 1 -name "$pattern" -type f | wc -l)
  check "one program matches $pattern in bin/ (found $matches)" [ "$matches" -eq 1 ]
done
share=$usr/share/zefrocfg
for file in lang/_PL.lang lang/_EN.lang lang/_TR.lang docs/user-guide.md; do
  check "share/zefrocfg/$file" [ -s "$share/$file" ]
done
check "no language folder beside the programs" [ ! -e "$usr/bin/lang" ]
for entry in zefrocfg oxel; do
  desktop=$usr/share/applications/$entry.desktop
  check "$entry.desktop is installed" [ -f "$desktop" ]
  [ -f "$desktop" ] || continue
  if command -v desktop-file-validate >/dev/null; then
    check "$entry.desktop is valid" desktop-file-validate "$desktop"
  fi
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  check "$entry.desktop starts bin/$exec_program" [ -x "$usr/bin/$exec_program" ]
  check "$entry.desktop's icon $icon" [ -s "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ]
done
rules=$root/usr/lib/udev/rules.d/60-zefro-serial.rules
check "the udev rule is installed" [ -s "$rules" ]
if [ -s "$rules" ]; then
  adapters=$(grep -c '^ATTRS{idVendor}' "$rules" || true)
  dialout=$(grep -c '^ATTRS{idVendor}.*GROUP="dialout"' "$rules" || true)
  check "the udev rule names adapters ($adapters), each for dialout ($dialout)" \
    [ "$adapters" -gt 0 -a "$adapters" -eq "$dialout" ]
fi

# --- the unpacked programs against the unpacked simulator ----------------------------------
run_against_sim direct "$root" zefrocfg lang
run_against_sim direct "$root" Oxel lang/oxel --fw 13
finish deb_install "the package and its installed tree are as expected"
