#!/usr/bin/env bash
# Builds the 32-bit Windows tree with mingw-w64 (build-win) and runs its
# tests under Wine, in a fresh Wine prefix made for this run
# (build-win/wine). The command-line host is compared with the Linux one of
# LINUX_BUILD (default: build, the tree scripts/test.sh builds; its vantrel
# is built there when missing).
#   scripts/test-windows.sh [LINUX_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup-windows.sh

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc 2>/dev/null || echo 2)
linux=${1:-build}
case "$linux" in /*) ;; *) linux=$root/$linux ;; esac
win=$root/build-win

# The Linux command-line host and module, configured as scripts/test.sh does.
[ -f "$linux/CMakeCache.txt" ] || cmake -S . -B "$linux" -G Ninja -DVANTREL_WERROR=$werror >/dev/null
cmake --build "$linux" -j "$jobs" --target vantrel Vantrel

# A fresh Wine prefix: the old one's server is stopped, the folder removed;
# the build's first Windows program (test discovery) makes the new one.
if [ -d "$win/wine" ]; then
  WINEPREFIX=$win/wine wineserver -k 2>/dev/null || true
  WINEPREFIX=$win/wine wineserver -w 2>/dev/null || true
fi
rm -rf "$win/wine" "$win/wine.lock" "$win"/wine.making.*

cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DVANTREL_TESTS=ON -DVANTREL_WERROR=$werror -DVANTREL_LINUX_VANTREL="$linux/bin/vantrel" >/dev/null
cmake --build "$win" -j "$jobs"
ctest --test-dir "$win" --output-on-failure --no-tests=error -j "$jobs" --timeout 300

# A Release tree (optimised at link time, as a module to ship is built):
# its module must keep the five exports the .def file names and import as
# the Linux one does.
release=$root/build-win-release
cmake -S . -B "$release" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_TESTS=OFF -DVANTREL_WERROR=$werror >/dev/null
cmake --build "$release" -j "$jobs" --target Vantrel vantrel
"$linux/bin/vantrel" import --json --no-prompt examples/sample.mli >"$release/sample.linux.json"
cmake/wine-run.sh --prefix "$win/wine" "$release/bin/vantrel.exe" import --json --no-prompt examples/sample.mli \
  >"$release/sample.json"
cmp "$release/sample.linux.json" "$release/sample.json"
echo "Release module under Wine: the same import as on Linux"
