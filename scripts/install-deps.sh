#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only when one is missing.
# The fuzz targets link libFuzzer from the runtime package of the clang that compiles them, so
# that package follows the installed clang's major version.
#
#     scripts/install-deps.sh              everything of the builds and the tests (./test.sh)
#     scripts/install-deps.sh --run        what the release build of the program and the
#                                          sandbox of scripts/run need
set -euo pipefail
packages=(
  cmake ninja-build g++ clang lld pkg-config clang-format clang-tidy
  libgtest-dev libgmock-dev libicu-dev libpng-dev zlib1g-dev
  zip unzip libxml2-utils python3
  dosfstools mtools e2fsprogs ntfs-3g attr fuse3 partclone xfsprogs reiser4progs reiserfsprogs
  libfreetype-dev libpixman-1-dev pcf2bdf xfonts-base xfonts-75dpi
  icu-devtools xxd x11-common
  fatresize
  fdisk gdisk parted util-linux mount strace ldmtool hfsutils
  imagemagick libpng-tools
  gcc-mingw-w64-x86-64-win32 gcc-mingw-w64-i686-win32 python3-pefile
  jfsutils xorriso udftools
  libhivex-bin libwin-hivex-perl chntpw
  grub-legacy
  nasm gdb qemu-system-x86 busybox-static fbset mdadm
  x11proto-dev xkb-data libx11-data
  samba smbclient ethtool iproute2 perl
)
# The release build of corvalen-dev and scripts/make-sandbox.
run_packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libicu-dev libpng-dev zlib1g-dev
  zip unzip libxml2-utils python3
  libfreetype-dev libpixman-1-dev pcf2bdf xfonts-base xfonts-75dpi
  icu-devtools xxd x11-common nasm
  x11proto-dev xkb-data libx11-data
  fdisk dosfstools mtools e2fsprogs ntfs-3g
)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=

# install_missing PACKAGE...: installs those of the packages that are not installed.
install_missing() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  if [ -z "$updated" ]; then
    "${sudo_cmd[@]}" apt-get update -q
    updated=1
  fi
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

if [ "${1:-}" = --run ]; then
  install_missing "${run_packages[@]}"
  exit 0
fi
install_missing "${packages[@]}"

# The network tests run their own smbd and nmbd inside network namespaces. The samba package
# starts and enables its services when it is installed: none of them may stay running or
# enabled on this machine.
for service in smbd nmbd samba-ad-dc; do
  if command -v systemctl >/dev/null 2>&1 && [ -e "/lib/systemd/system/$service.service" ]; then
    "${sudo_cmd[@]}" systemctl disable "$service" >/dev/null 2>&1 || true
    if [ -d /run/systemd/system ]; then
      "${sudo_cmd[@]}" systemctl stop "$service" >/dev/null 2>&1 || true
    fi
  fi
  if [ -x "/etc/init.d/$service" ] && [ ! -d /run/systemd/system ]; then
    "${sudo_cmd[@]}" "/etc/init.d/$service" stop >/dev/null 2>&1 || true
  fi
done
clang_major=$(clang -dumpversion | cut -d. -f1)
if ! [[ $clang_major =~ ^[0-9]+$ ]]; then
  echo "install-deps.sh: cannot tell the version of clang ($(clang -dumpversion))" >&2
  exit 1
fi
install_missing "libclang-rt-${clang_major}-dev"
