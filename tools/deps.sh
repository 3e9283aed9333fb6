#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Usage: tools/deps.sh native|full
set -eu
need=(g++ cmake ninja-build googletest zlib1g-dev python3 nasm
      fdisk gdisk dosfstools mtools ntfs-3g exfatprogs e2fsprogs sleuthkit gddrescue)
if [ "${1:-native}" = full ]; then
  need+=(clang libclang-rt-14-dev
         g++-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64-i686 libz-mingw-w64-dev
         wine wine64 wine32:i386
         xvfb imagemagick fonts-wine fonts-wqy-microhei xdotool x11-utils
         qemu-system-x86 nsis)
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -q i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
