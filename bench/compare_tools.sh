#!/usr/bin/env bash
# The host tool against the tools a user would otherwise run on a log, timed
# with hyperfine in the same run: zivirozo-mklog writes one .evtx and one .evt
# System log (the same events, adapter events among ordinary ones), then
#   - zivirozo decodes each (text on one thread and on two, JSON, and text
#     with every record listed),
#   - evtxexport and evtexport export each (their default text export),
#   - python-evtx's evtx_dump.py dumps the .evtx as XML, once: it is slow
#     (-q leaves it out),
# every output going to /dev/null; and zivirozo on 200 small .evtx logs in one
# process, for the cost of each file. Prints the times and their ratios to the
# exporters'.
#
#   bench/compare_tools.sh [-n RECORDS] [-r RUNS] [-q] [BUILD_DIR]
#
# Defaults: 200000 records, 3 timed runs after one warm-up. Without BUILD_DIR
# the script installs what is missing (scripts/install-deps.sh) and builds
# build/release; with one it uses the programs built there as they are. The
# logs and hyperfine's results are written to BUILD_DIR/compare/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
records=200000
runs=3
python_dump=1
usage() {
  echo "usage: bench/compare_tools.sh [-n RECORDS] [-r RUNS] [-q] [BUILD_DIR]" >&2
  exit 2
}
while getopts n:r:qh option; do
  case $option in
    n) records=$OPTARG ;;
    r) runs=$OPTARG ;;
    q) python_dump=0 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
. "$root/bench/lib.sh"
[ $# -eq 1 ] || "$root/scripts/install-deps.sh"
bench_build "$@"
bench_programs compare
bench_needs compare_tools.sh hyperfine evtxexport evtexport evtx_dump.py python3
evtx="$work/system-$records.evtx"
evt="$work/system-$records.evt"
"$mklog" -n "$records" -s 1 "$evtx"
"$mklog" -n "$records" -s 1 "$evt"

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')," \
  "$("$compiler" --version | head -n 1), ${build_type:-default} build"
echo "peers: $(dpkg-query -W -f '${Package} ${Version}, ' libevtx-utils libevt-utils python3-evtx)$(hyperfine --version)"
echo "logs: $records records each, $(du -h "$evtx" | cut -f1) .evtx, $(du -h "$evt" | cut -f1) .evt"

# time_commands RESULT RUNS WARMUP NAME=COMMAND...: times the commands with
# their output to /dev/null; hyperfine's results go to $work/RESULT.json.
time_commands() {
  local result=$1 count=$2 warmup=$3
  shift 3
  local arguments=()
  for named in "$@"; do arguments+=(-n "${named%%=*}" "${named#*=}"); done
  hyperfine -N --style basic --runs "$count" --warmup "$warmup" \
    --export-json "$work/$result.json" "${arguments[@]}"
}

warmup=1
[ "$runs" -gt 1 ] || warmup=0
# hyperfine splits a command into words as a shell would: paths are quoted.
z=$(printf '%q' "$tool")
x=$(printf '%q' "$evtx")
e=$(printf '%q' "$evt")
time_commands evtx "$runs" "$warmup" \
  "zivirozo text=$z -q --jobs 1 $x" \
  "zivirozo text, 2 jobs=$z -q --jobs 2 $x" \
  "zivirozo json=$z -q --format json $x" \
  "zivirozo --all text=$z -q --all $x" \
  "evtxexport=evtxexport $x"
time_commands evt "$runs" "$warmup" \
  "zivirozo text=$z -q $e" \
  "zivirozo json=$z -q --format json $e" \
  "zivirozo --all text=$z -q --all $e" \
  "evtexport=evtexport $e"
if [ "$python_dump" -eq 1 ]; then
  time_commands python 1 0 "evtx_dump.py=evtx_dump.py $x"
else
  echo '{"results": []}' >"$work/python.json"
fi

# Many small logs in one process: 200 logs of 20 records each, against one
# empty run of the tool (its start and end alone).
small="$work/small"
mkdir -p "$small"
for seed in $(seq 1 200); do
  [ -f "$small/log-$seed.evtx" ] || "$mklog" -n 20 -s "$seed" "$small/log-$seed.evtx" >/dev/null
done
printf '%s\n' "$small"/log-*.evtx >"$work/small-logs.txt"
time_commands small "$runs" "$warmup" \
  "zivirozo --version=$z --version" \
  "zivirozo, 200 small logs=bash -c 'xargs -a $work/small-logs.txt $z -q >/dev/null'"

# The summary: mean wall time of each and the CPU time it used (user and
# system), and their ratios to the exporter of the same log (below 1: faster
# than the exporter). On a busy machine the CPU times vary less.
python3 - "$records" "$work/evtx.json" "$work/evt.json" "$work/python.json" "$work/small.json" \
  "$(stat -c %s "$evtx")" <<'EOF'
import json, sys

records = int(sys.argv[1])
def results(path):
    return {r["command"]: r for r in json.load(open(path))["results"]}

evtx, evt, python, small = (results(p) for p in sys.argv[2:6])
evtx.update(python)
cpu = lambda r: r["user"] + r["system"]
print(f"\n{records} records: mean wall time (± standard deviation), CPU time (user + system), "
      "records per second of wall time, ratios to the exporter of the same log")
print(f"{'log':<6} {'command':<24} {'wall time':>18} {'CPU':>9} {'records/s':>10} "
      f"{'wall':>6} {'CPU':>6}")
for log, table, exporter in ((".evtx", evtx, "evtxexport"), (".evt", evt, "evtexport")):
    base = table[exporter]
    for name, r in table.items():
        spread = f"± {r['stddev']:.3f}" if r.get("stddev") else "(1 run)"
        print(f"{log:<6} {name:<24} {r['mean']:>8.3f} s {spread:>7} {cpu(r):>7.2f} s "
              f"{records / r['mean']:>10.0f} {r['mean'] / base['mean']:>6.2f} "
              f"{cpu(r) / cpu(base):>6.2f}")
ratio = evtx["zivirozo text"]["mean"] / evtx["evtxexport"]["mean"]
print(f"\ngoal, zivirozo on one thread decoding the .evtx in at most 1/30 of the time evtxexport "
      f"takes to print it: {'met' if ratio <= 1 / 30 else 'missed'} ({ratio:.3f} of its time)")
two = evtx["zivirozo text, 2 jobs"]["mean"]
one = evtx["zivirozo text"]["mean"]
megabytes = int(sys.argv[6]) / 1e6
print(f".evtx of {megabytes:.1f} MB: {megabytes / one:.0f} MB/s and {records / one:,.0f} records/s "
      f"on one thread; two jobs {two:.3f} s against {one:.3f} s ({one / two:.2f} times as fast)")
start = small["zivirozo --version"]["mean"]
many = small["zivirozo, 200 small logs"]["mean"]
print(f"200 small .evtx logs in one process: {many:.3f} s; the tool's start and end alone "
      f"{start * 1000:.1f} ms; each log {(many - start) / 200 * 1e6:.0f} µs")
EOF
