#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer), writes their seeds and dictionary from the
# test fixtures, runs each target for a bounded time and then replays its
# whole corpus. A crash, a broken check, a hang over 5 seconds, a leak, an
# allocation over 16 MB or a sanitizer report fails the run; the input is
# kept in build-fuzz/findings/TARGET/.
#
#   scripts/fuzz.sh [SECONDS-PER-TARGET]     (default: FUZZ_SECONDS, else 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh clang libclang-rt-14-dev
seconds=${1:-${FUZZ_SECONDS:-60}}
jobs=$(nproc 2>/dev/null || echo 2)
dir=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
"$dir/bin/vantrel_fuzz_seeds" "$dir/seeds"

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
limits=(-timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=16 -max_len=16384)
mkdir -p "$dir/logs"
status=0
for target in import reader chunks; do
  seeds=$dir/seeds/reader
  [ "$target" = import ] && seeds=$dir/seeds/import
  corpus=$dir/corpus/$target
  findings=$dir/findings/$target
  log=$dir/logs/$target.log
  mkdir -p "$corpus" "$findings"
  echo "fuzz_$target: ${seconds} s"
  if ! "$dir/bin/fuzz_$target" "$corpus" "$seeds" -dict="$dir/seeds/mli.dict" -max_total_time="$seconds" \
      "${limits[@]}" -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target FAILED; the input is in $findings/" >&2
    status=1
    continue
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
  grep -E '^stat::number_of_executed_units' "$log" || true
  # Every input of the corpus and the seeds once more, on its own.
  if ! "$dir/bin/fuzz_$target" -runs=0 "${limits[@]}" -artifact_prefix="$findings/" "$corpus" "$seeds" \
      >"$log.replay" 2>&1; then
    tail -n 60 "$log.replay"
    echo "fuzz_$target: the corpus replay FAILED" >&2
    status=1
    continue
  fi
  echo "fuzz_$target: corpus of $(find "$corpus" -type f | wc -l) inputs replayed"
done
exit $status
