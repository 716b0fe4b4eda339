#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time on its corpus:
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# The corpus of each target lives in build/fuzz/corpus/TARGET and grows from
# run to run; it starts from generated seeds and tests/regressions/TARGET. A
# failing input is written to build/fuzz/artifacts/ and fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/build.sh" fuzz
build="$root/build/fuzz"
mkdir -p "$build/artifacts"
"$build/fuzz/make_seeds" "$build/seeds" >/dev/null

status=0
for target in fuzz_decode fuzz_export; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  seeds=("$build/seeds")
  [ -d "$root/tests/regressions/$target" ] && seeds+=("$root/tests/regressions/$target")
  echo "fuzz: $target for ${seconds}s"
  if ! "$build/fuzz/$target" "$corpus" "${seeds[@]}" -dict="$root/fuzz/records.dict" \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
      >"$build/$target.log" 2>&1; then
    echo "fuzz: $target FAILED; reproducer in $build/artifacts/ (log: $build/$target.log)" >&2
    tail -n 40 "$build/$target.log" >&2
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$build/$target.log" | tail -n 2 || true
done
exit $status
