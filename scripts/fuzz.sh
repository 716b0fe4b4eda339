#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time on its corpus:
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 45 s, every target)
# The corpus of each target lives in build/fuzz/corpus/TARGET and grows from
# run to run; it starts from generated seeds (records of every family and
# code, logs written by zivirozo-mklog, the example logs) and
# tests/regressions/TARGET. A failing input is written to build/fuzz/artifacts/
# and fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-45}
shift || true
"$root/scripts/build.sh" fuzz
build="$root/build/fuzz"
seeds="$build/seeds"
mkdir -p "$build/artifacts" "$seeds/fuzz_evtx" "$seeds/fuzz_evt" "$seeds/fuzz_export"
"$build/fuzz/make_seeds" "$seeds" >/dev/null
mklog="$build/tools/logwriter/zivirozo-mklog"
for n in 1 12; do
  "$mklog" -n "$n" -s "$n" "$seeds/fuzz_evtx/mklog-$n.evtx" >/dev/null
  "$mklog" -n "$n" -s "$n" "$seeds/fuzz_evt/mklog-$n.evt" >/dev/null
done
cp "$root"/examples/*.evtx "$root"/tests/data/evtx/*.evtx "$seeds/fuzz_evtx/"
cp "$root"/examples/*.evt "$seeds/fuzz_evt/"
# The chunk target takes the chunks of every .evtx seed, one a file, without
# the zeros they end with (the target pads its input with zeros to 64 KiB);
# a chunk of zeros (space a log has not used yet) says nothing.
mkdir -p "$seeds/fuzz_evtx_chunk"
"$mklog" -n 400 -s 400 "$build/mklog-400.evtx" >/dev/null
/usr/bin/python3 - "$seeds/fuzz_evtx_chunk" "$seeds"/fuzz_evtx/*.evtx "$build/mklog-400.evtx" <<'EOF2'
import pathlib, sys
out = pathlib.Path(sys.argv[1])
for log in map(pathlib.Path, sys.argv[2:]):
    chunks = log.read_bytes()[4096:]
    for n in range(0, len(chunks), 65536):
        chunk = chunks[n:n + 65536].rstrip(b"\0")
        if chunk:
            (out / f"{log.stem}-{n // 65536:03}").write_bytes(chunk)
EOF2
# The export target takes whole records, without fuzz_decode's size prefix.
for seed in "$seeds"/fuzz_decode/seed-*; do
  tail -c +5 "$seed" >"$seeds/fuzz_export/${seed##*/}"
done

# target, longest input: an .evtx file holds at least its header and one 64 KiB chunk.
targets=(fuzz_decode:4096 fuzz_export:4096 fuzz_ansi_records:16384 fuzz_hex_data:8192
         fuzz_evt:65536 fuzz_evtx:200000)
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
  if ! "$build/fuzz/$target" "${inputs[@]}" -dict="$root/fuzz/records.dict" \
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
