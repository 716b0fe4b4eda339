#!/usr/bin/env bash
# What customers send instead of the log, timed: zivirozo-mklog writes a
# System log of RECORDS records as .evtx and the same events as XML exports
# (Event Viewer's UTF-8 document, a query tool's UTF-16 stream); hyperfine
# times the tool on each (output to /dev/null). Then the JSON Lines filter:
# the log's events as a shipper sends them (about 1 in 10 an adapter event),
# its lines per second, and its peak memory on a stream ten times as long.
#
#   bench/export_speed.sh [-n RECORDS] [-r RUNS] [BUILD_DIR]
#
# Defaults: 200000 records, 3 timed runs after one warm-up; without BUILD_DIR,
# build/release is built. Files are written to BUILD_DIR/exports/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
records=200000
runs=3
usage() {
  echo "usage: bench/export_speed.sh [-n RECORDS] [-r RUNS] [BUILD_DIR]" >&2
  exit 2
}
while getopts n:r:h option; do
  case $option in
    n) records=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
. "$root/bench/lib.sh"
bench_build "$@"
cmake --build "$build" --target zivirozo_cli zivirozo_mklog >/dev/null
bench_programs exports
"$mklog" -n "$records" -s 1 "$work/system.evtx"
"$mklog" -n "$records" -s 1 "$work/system.xml"
"$mklog" -n "$records" -s 1 --xml-stream --utf16 "$work/system-stream.xml"
ls -l "$work"/system*
hyperfine --warmup 1 --runs "$runs" --export-json "$work/exports.json" \
  -n evtx "$tool -q -j 1 $work/system.evtx" \
  -n xml-utf8 "$tool -q $work/system.xml" \
  -n xml-utf16-stream "$tool -q $work/system-stream.xml" \
  --output=null

"$tool" --all --format json -q "$work/system.evtx" | /usr/bin/python3 "$root/bench/shipped_events.py" \
  >"$work/shipped.ndjson"
lines=$(wc -l <"$work/shipped.ndjson")
hyperfine --warmup 1 --runs "$runs" --export-json "$work/filter.json" \
  -n filter "$tool --filter -q < $work/shipped.ndjson" --output=null
/usr/bin/python3 - "$work/filter.json" "$lines" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))["results"][0]
lines = int(sys.argv[2])
print(f"filter: {lines} lines in {result['median']:.3f} s: {lines / result['median']:,.0f} lines/s")
PY
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$work/shipped.ndjson"; done >"$work/long.ndjson"
/usr/bin/time -v "$tool" --filter -q <"$work/long.ndjson" 2>"$work/filter-time.txt" >/dev/null
echo "filter peak memory on $((lines * 10)) lines: $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/filter-time.txt") KiB"
/usr/bin/time -v "$tool" --filter -q <"$work/shipped.ndjson" 2>"$work/filter-time.txt" >/dev/null
echo "filter peak memory on $lines lines: $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/filter-time.txt") KiB"
