#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time on its corpus:
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 30 s, every target)
# The corpus of each target lives in build/fuzz/corpus/TARGET and grows from
# run to run; it starts from generated seeds (records of every family and
# code, logs written by zivirozo-mklog, the example logs) and
# tests/regressions/TARGET. A failing input is written to build/fuzz/artifacts/
# and fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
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
# The record target's seeds are records the log writer wrote after those of
# the target's chunk.
"$build/fuzz/make_record_seeds" "$seeds/fuzz_evtx_record" >/dev/null
# The short .evt target takes logs of a few records: the first 4 KiB of each
# .evt seed and of small logs, without the zeros they end with.
mkdir -p "$seeds/fuzz_evt_records"
for n in 2 3 5 8; do "$mklog" -n "$n" -s "$n" "$build/mklog-$n.evt" >/dev/null; done
/usr/bin/python3 - "$seeds/fuzz_evt_records" "$seeds"/fuzz_evt/*.evt "$build"/mklog-?.evt <<'EOF2'
import pathlib, sys
out = pathlib.Path(sys.argv[1])
for log in map(pathlib.Path, sys.argv[2:]):
    (out / log.stem).write_bytes(log.read_bytes()[:4096].rstrip(b"\0"))
EOF2
# The export target takes whole records, without fuzz_decode's size prefix.
for seed in "$seeds"/fuzz_decode/seed-*; do
  tail -c +5 "$seed" >"$seeds/fuzz_export/${seed##*/}"
done

# target, longest input. The units of work: one .evtx chunk (the target pads
# it with zeros to 64 KiB), one record's binary XML, an .evt file of a few
# records, ANSI records. The whole-file targets reach what only whole files
# hold: an .evtx file's header and two chunks, an .evt log around its end.
targets=(fuzz_decode:4096 fuzz_export:4096 fuzz_hex_data:8192 fuzz_ansi_records:4096
         fuzz_evtx_chunk:8192 fuzz_evtx_record:4096 fuzz_evt_records:4096
         fuzz_evt:32768 fuzz_evtx:135168)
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
