#!/usr/bin/env bash
# Builds the asan preset (AddressSanitizer and UndefinedBehaviorSanitizer,
# no recovery) and runs the whole test suite under it. Any sanitizer
# report, a leak included, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset asan -DVANTREL_WERROR=$werror >/dev/null
cmake --build --preset asan -j "$jobs"
# The test preset sets the same; exported here too for whatever the tests start.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --preset asan --no-tests=error -j "$jobs"
