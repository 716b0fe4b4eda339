#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time on its corpus:
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 25 s, every target)
# The corpus of each target lives in build/fuzz/corpus/TARGET and grows from
# run to run; it starts from generated seeds (records of every family and
# code, logs written by zivirozo-mklog, the example logs) and
# tests/regressions/TARGET. A failing input is written to build/fuzz/artifacts/
# and fails the run.
#   scripts/fuzz.sh --coverage [TARGET...]   the readers' coverage (scripts/fuzz-coverage.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --coverage ]; then
  shift
  exec "$root/scripts/fuzz-coverage.sh" "$@"
fi
seconds=${1:-25}
shift || true
"$root/scripts/build.sh" fuzz
build="$root/build/fuzz"
seeds="$build/seeds"
mkdir -p "$build/artifacts"
"$root/scripts/fuzz-seeds.sh" "$build"
. "$root/scripts/fuzz-targets.sh"
[ $# -eq 0 ] || targets=($(printf '%s\n' "${targets[@]}" | grep -E "^($(IFS='|'; echo "$*")):"))

export LSAN_OPTIONS="suppressions=$root/tests/sanitizer-suppressions.txt"
status=0
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  inputs=("$corpus" "$seeds/$target")
  [ -d "$root/tests/regressions/$target" ] && inputs+=("$root/tests/regressions/$target")
  echo "fuzz: $target for ${seconds}s"
  # A target's own dictionary where it has one (the XML and JSON readers').
  dict="$root/fuzz/$target.dict"
  [ -f "$dict" ] || dict="$root/fuzz/records.dict"
  if ! "$build/fuzz/$target" "${inputs[@]}" -dict="$dict" \
      -max_total_time="$seconds" -max_len="${entry##*:}" -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
      >"$build/$target.log" 2>&1; then
    echo "fuzz: $target FAILED; reproducer in $build/artifacts/ (log: $build/$target.log)" >&2
    tail -n 40 "$build/$target.log" >&2
    status=1
  fi
  grep -E '^#[0-9]+ *DONE|^stat::number_of_executed_units' "$build/$target.log" | tail -n 2 || true
done
exit $status
