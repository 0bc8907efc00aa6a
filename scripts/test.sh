#!/usr/bin/env bash
# Sets up, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DVANTREL_TESTS=ON -DVANTREL_WERROR=$werror >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"
