#!/usr/bin/env bash
# Sets up, builds, and imports the bundled sample library through the
# module, printing what the host received. Extra arguments go to
# `vantrel import` (for example --json).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DVANTREL_TESTS=OFF >/dev/null
cmake --build build --target vantrel Vantrel >/dev/null
exec build/bin/vantrel import --scene "$@" examples/sample.mli
