#!/usr/bin/env bash
# Installs the Debian packages the 32-bit Windows build and its tests need
# (mingw-w64 for i686, 32-bit Wine with its fonts, Xvfb and ImageMagick for
# the dialog screenshot), when they are missing. Adds the i386 architecture
# for wine32 if it is not there yet.
#   scripts/setup-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# The tools every build needs (cmake, ninja, ...).
scripts/setup-debian.sh

packages=(g++-mingw-w64-i686 g++-mingw-w64-i686-posix binutils-mingw-w64-i686
          wine wine32:i386 fonts-wine xvfb xauth x11-utils imagemagick googletest)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
