#!/usr/bin/env bash
# Sets up, builds, and imports the bundled sample library through the
# module, printing what the host received. Extra arguments go to
# `vantrel import` (for example --json). The options dialog is answered
# with --scene (a sample sphere per material), unless --no-prompt leaves
# the dialog out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DVANTREL_TESTS=OFF >/dev/null
cmake --build build --target vantrel Vantrel >/dev/null
answer=(--scene)
for arg in "$@"; do
  [ "$arg" = --no-prompt ] && answer=()
done
exec build/bin/vantrel import "${answer[@]}" "$@" examples/sample.mli
