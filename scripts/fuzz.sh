#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time on its corpus:
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 25 s, every target)
# The targets run side by side, as many at once as there are cores
# (ZIVIROZO_FUZZ_JOBS to choose).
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
# Each target is one process on one core.
parallel=${ZIVIROZO_FUZZ_JOBS:-$(nproc)}

# Runs one target; its log is build/fuzz/TARGET.log.
fuzz_one() {
  local entry=$1 target=${1%%:*}
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  local inputs=("$corpus" "$seeds/$target")
  [ -d "$root/tests/regressions/$target" ] && inputs+=("$root/tests/regressions/$target")
  # A target's own dictionary where it has one (the XML and JSON readers').
  local dict="$root/fuzz/$target.dict"
  [ -f "$dict" ] || dict="$root/fuzz/records.dict"
  "$build/fuzz/$target" "${inputs[@]}" -dict="$dict" \
    -max_total_time="$seconds" -max_len="${entry##*:}" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
    >"$build/$target.log" 2>&1
}

declare -A running=()  # pid -> target entry
status=0
# Reaps one finished target and says how it went.
reap_one() {
  local pid rc=0
  wait -n -p pid "${!running[@]}" || rc=$?
  local target=${running[$pid]%%:*}
  unset "running[$pid]"
  if [ "$rc" -ne 0 ]; then
    echo "fuzz: $target FAILED; reproducer in $build/artifacts/ (log: $build/$target.log)" >&2
    tail -n 40 "$build/$target.log" >&2
    status=1
  else
    echo "fuzz: $target done"
  fi
  grep -E '^#[0-9]+ *DONE|^stat::number_of_executed_units' "$build/$target.log" | tail -n 2 || true
}

for entry in "${targets[@]}"; do
  [ ${#running[@]} -lt "$parallel" ] || reap_one
  echo "fuzz: ${entry%%:*} for ${seconds}s"
  fuzz_one "$entry" &
  running[$!]=$entry
done
while [ ${#running[@]} -gt 0 ]; do reap_one; done
exit $status
