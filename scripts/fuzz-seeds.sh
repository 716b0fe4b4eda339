#!/usr/bin/env bash
# Writes the fuzz targets' seeds into BUILD/seeds/TARGET with the seed
# generators and the log writer of that build (the fuzz or the coverage build):
#   scripts/fuzz-seeds.sh BUILD
# Records of every family and code, logs written by zivirozo-mklog, the
# example logs and the logs of the tests, and the units of work cut from them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seeds="$build/seeds"
mkdir -p "$seeds/fuzz_evtx" "$seeds/fuzz_evt" "$seeds/fuzz_export"
"$build/fuzz/make_seeds" "$seeds" >/dev/null
mklog="$build/tools/logwriter/zivirozo-mklog"
for n in 1 12; do
  "$mklog" -n "$n" -s "$n" "$seeds/fuzz_evtx/mklog-$n.evtx" >/dev/null
  "$mklog" -n "$n" -s "$n" "$seeds/fuzz_evt/mklog-$n.evt" >/dev/null
done
# Two whole chunks, closed cleanly: a log fuzz_evtx also reads in ranges.
"$mklog" -n 400 -s 400 "$seeds/fuzz_evtx/mklog-400.evtx" >/dev/null
cp "$root"/examples/*.evtx "$root"/tests/data/evtx/*.evtx "$seeds/fuzz_evtx/"
cp "$root"/examples/*.evt "$seeds/fuzz_evt/"
# The chunk target takes the chunks of every .evtx seed, one a file, without
# the zeros they end with (the target pads its input with zeros to 64 KiB);
# a chunk of zeros (space a log has not used yet) says nothing.
mkdir -p "$seeds/fuzz_evtx_chunk"
/usr/bin/python3 - "$seeds/fuzz_evtx_chunk" "$seeds"/fuzz_evtx/*.evtx <<'EOF2'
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
# XML exports of small logs in each layout, and hostile XML; the filter's
# seeds are the same logs' records as a shipper sends them (ECS lines), some
# with the event's XML in event.original.
mkdir -p "$seeds/fuzz_xml_export" "$seeds/fuzz_json_filter"
for n in 1 3; do
  "$mklog" -n "$n" -s "$n" "$seeds/fuzz_xml_export/viewer-$n.xml" >/dev/null
  "$mklog" -n "$n" -s "$n" --xml-stream --utf16 "$seeds/fuzz_xml_export/stream16-$n.xml" >/dev/null
done
printf '<?xml version="1.0"?>\n<!DOCTYPE Events [<!ENTITY a "aa">]>\n<Events>&a;</Events>' \
  >"$seeds/fuzz_xml_export/doctype.xml"
"$mklog" -n 40 -s 9 "$build/mklog-40.evtx" >/dev/null
"$build/tools/zivirozo/zivirozo" --all --format json -q "$build/mklog-40.evtx" |
  /usr/bin/python3 "$root/bench/shipped_events.py" >"$build/shipped-40.ndjson"
"$mklog" -n 40 -s 9 --xml-stream "$build/mklog-40.xml" >/dev/null
/usr/bin/python3 - "$seeds/fuzz_json_filter" "$build/shipped-40.ndjson" "$build/mklog-40.xml" <<'EOF2'
import json, pathlib, sys
out = pathlib.Path(sys.argv[1])
lines = pathlib.Path(sys.argv[2]).read_text().splitlines()
events = pathlib.Path(sys.argv[3]).read_text().splitlines()
for n in range(0, len(lines), 4):
    (out / f"ecs-{n:03}").write_text("\n".join(lines[n:n + 4]) + "\n")
for n, event in enumerate(events[:8]):
    (out / f"xml-{n}").write_text(json.dumps({"event": {"original": event}}) + "\n")
EOF2
# The export target takes whole records, without fuzz_decode's size prefix.
for seed in "$seeds"/fuzz_decode/seed-*; do
  tail -c +5 "$seed" >"$seeds/fuzz_export/${seed##*/}"
done

