#!/usr/bin/env bash
# The .deb on a fresh Debian 12: debootstrap lays a minimal bookworm root in a scratch folder,
# apt installs the package there with its dependencies, and the installed zefrocfg and Oxel
# (offscreen) are started inside the root against the installed zefrosim. Needs root, debootstrap
# and the Debian archive (it downloads the base system and the Qt 6 runtime, about 150 MB), so it
# is not part of the suite: run it by hand after a change to the packaging.
#   tests/install/fresh_debian_test.sh BUILD_DIR
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_debian_test.sh: needs root (debootstrap, chroot)" >&2
  exit 2
fi
# Mounts made for the root (proc, a private devpts) vanish with this mount namespace.
if [ -z "${ZEFRO_FRESH_ROOT_NS:-}" ]; then
  exec unshare --mount --fork env ZEFRO_FRESH_ROOT_NS=1 bash "$0" "$@"
fi
mount --make-rprivate /

build=$(cd "${1:?usage: fresh_debian_test.sh BUILD_DIR}" && pwd)
# shellcheck source=tests/install/lib.sh
. "$(dirname "$0")/lib.sh"
command -v debootstrap >/dev/null || {
  echo "fresh_debian_test.sh: apt-get install debootstrap first" >&2
  exit 2
}

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$(ls "$work"/pkg/*.deb)

root=$work/root
echo "== debootstrap bookworm (minbase) into $root"
debootstrap --variant=minbase bookworm "$root" >"$work/debootstrap.log" 2>&1 || {
  tail -20 "$work/debootstrap.log" >&2
  exit 1
}
unmount_root() { umount -l "$root/dev/pts" "$root/proc" 2>/dev/null; }
cleanup_hooks+=(unmount_root)
mount -t proc proc "$root/proc"
mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666
ln -sf pts/ptmx "$root/dev/ptmx"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

echo "== apt-get install ./$(basename "$deb")"
chroot "$root" apt-get update -qq >"$work/apt.log" 2>&1 &&
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" \
    >>"$work/apt.log" 2>&1 || {
  tail -30 "$work/apt.log" >&2
  fail "apt-get did not install the package"
  finish fresh_debian "not installed"
}

echo "== the installed zefrocfg and Oxel against the installed zefrosim"
run_against_sim chroot "$root" zefrocfg lang
run_against_sim chroot "$root" Oxel lang/oxel --fw 13
finish fresh_debian "apt installed the package on a fresh Debian 12; zefrocfg and Oxel work from /usr/bin"
