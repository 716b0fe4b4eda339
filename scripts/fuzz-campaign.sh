#!/usr/bin/env bash
# A long campaign on the readers' fuzz targets: each in turn for SECONDS on
# JOBS cores (libFuzzer's -fork; a failing input is kept and the run goes
# on), then its corpus in build/fuzz/corpus/TARGET merged with what it found
# and minimised. The inputs it failed on are copied to tests/regressions/TARGET/
# (named by the kind of failure and their hash), which every fuzz run starts
# from: fix each fault and commit the input with the fix.
#   scripts/fuzz-campaign.sh [SECONDS] [JOBS] [TARGET...]
#   (default 3600 s a target, every core, every reader target)
# Each target's log is build/fuzz/campaign/TARGET.log; the summary gives the
# inputs run, the seconds and the corpus. Exits 1 when a target failed on an input.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
jobs=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
"$root/scripts/build.sh" fuzz
build="$root/build/fuzz"
"$root/scripts/fuzz-seeds.sh" "$build"
. "$root/scripts/fuzz-targets.sh"
[ $# -eq 0 ] || reader_targets=("$@")

export LSAN_OPTIONS="suppressions=$root/tests/sanitizer-suppressions.txt"
found=0
for target in "${reader_targets[@]}"; do
  max_len=$(printf '%s\n' "${targets[@]}" | sed -n "s/^$target://p")
  [ -n "$max_len" ] || { echo "fuzz-campaign: no target $target" >&2; exit 2; }
  corpus="$build/corpus/$target"
  work="$build/campaign/$target"
  rm -rf "$work"
  mkdir -p "$corpus" "$work/new" "$work/artifacts" "$work/merged"
  inputs=("$corpus" "$build/seeds/$target")
  [ -d "$root/tests/regressions/$target" ] && inputs+=("$root/tests/regressions/$target")
  echo "fuzz-campaign: $target for ${seconds}s on $jobs jobs"
  start=$(date +%s)
  # New inputs go to the first folder; the others are read only.
  nice -n 10 "$build/fuzz/$target" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 "$work/new" "${inputs[@]}" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
    >"$build/campaign/$target.log" 2>&1 || true
  elapsed=$(($(date +%s) - start))
  # The last status line: inputs run, coverage, corpus.
  status=$(grep -E '^#[0-9]+' "$build/campaign/$target.log" | tail -n 1 || true)
  echo "fuzz-campaign: $target: ${elapsed}s; ${status:-no status line}"
  # The corpus merged with what was found, and minimised.
  nice -n 10 "$build/fuzz/$target" -merge=1 -max_len="$max_len" -timeout=20 \
    -rss_limit_mb=2048 "$work/merged" "$corpus" "$work/new" >"$work/merge.log" 2>&1 &&
    { rm -rf "$corpus"; mv "$work/merged" "$corpus"; } ||
    echo "fuzz-campaign: $target: merging failed (log: $work/merge.log); the corpus is kept as it was" >&2
  for artifact in "$work"/artifacts/*; do
    [ -f "$artifact" ] || continue
    mkdir -p "$root/tests/regressions/$target"
    cp "$artifact" "$root/tests/regressions/$target/"
    echo "fuzz-campaign: $target FOUND ${artifact##*/}; kept in tests/regressions/$target/" >&2
    found=1
  done
done
exit $found
