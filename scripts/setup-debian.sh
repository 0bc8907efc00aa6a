#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
#   scripts/setup-debian.sh [extra-package...]
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev googletest binutils-mingw-w64-i686 locales "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
