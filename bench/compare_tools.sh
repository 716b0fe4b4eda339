#!/usr/bin/env bash
# The host tool against the tools a user would otherwise run on a log, timed
# with hyperfine in the same run: zivirozo-mklog writes one .evtx and one .evt
# System log (the same events, adapter events among ordinary ones), then
#   - zivirozo decodes each (text, JSON, and text with every record listed),
#   - evtxexport and evtexport export each (their default text export),
#   - python-evtx's evtx_dump.py dumps the .evtx as XML, once: it is slow,
# every output going to /dev/null. Prints the times and their ratios to the
# exporters'.
#
#   bench/compare_tools.sh [-n RECORDS] [-r RUNS] [BUILD_DIR]
#
# Defaults: 200000 records, 3 timed runs after one warm-up. Without BUILD_DIR
# the script installs what is missing (scripts/install-deps.sh) and builds
# build/release; with one it uses the programs built there as they are. The
# logs and hyperfine's results are written to BUILD_DIR/compare/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
records=200000
runs=3
usage() {
  echo "usage: bench/compare_tools.sh [-n RECORDS] [-r RUNS] [BUILD_DIR]" >&2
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
if [ $# -eq 1 ]; then
  build=$(cd "$1" && pwd)
else
  build="$root/build/release"
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" release
fi

tool="$build/tools/zivirozo/zivirozo"
mklog="$build/tools/logwriter/zivirozo-mklog"
for program in "$tool" "$mklog"; do
  [ -x "$program" ] || { echo "compare_tools.sh: $program not built" >&2; exit 1; }
done
for program in hyperfine evtxexport evtexport evtx_dump.py python3; do
  command -v "$program" >/dev/null || {
    echo "compare_tools.sh: $program is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  }
done

work="$build/compare"
mkdir -p "$work"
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
  "zivirozo text=$z -q $x" \
  "zivirozo json=$z -q --format json $x" \
  "zivirozo --all text=$z -q --all $x" \
  "evtxexport=evtxexport $x"
time_commands evt "$runs" "$warmup" \
  "zivirozo text=$z -q $e" \
  "zivirozo json=$z -q --format json $e" \
  "zivirozo --all text=$z -q --all $e" \
  "evtexport=evtexport $e"
time_commands python 1 0 "evtx_dump.py=evtx_dump.py $x"

# The summary: mean wall time of each and the CPU time it used (user and
# system), and their ratios to the exporter of the same log (below 1: faster
# than the exporter). On a busy machine the CPU times vary less.
python3 - "$records" "$work/evtx.json" "$work/evt.json" "$work/python.json" <<'EOF'
import json, sys

records = int(sys.argv[1])
def results(path):
    return {r["command"]: r for r in json.load(open(path))["results"]}

evtx, evt, python = (results(p) for p in sys.argv[2:5])
evtx.update(python)
cpu = lambda r: r["user"] + r["system"]
print(f"\n{records} records: mean wall time (± standard deviation), CPU time (user + system), "
      "records per second of wall time, ratios to the exporter of the same log")
print(f"{'log':<6} {'command':<20} {'wall time':>18} {'CPU':>9} {'records/s':>10} "
      f"{'wall':>6} {'CPU':>6}")
for log, table, exporter in ((".evtx", evtx, "evtxexport"), (".evt", evt, "evtexport")):
    base = table[exporter]
    for name, r in table.items():
        spread = f"± {r['stddev']:.3f}" if r.get("stddev") else "(1 run)"
        print(f"{log:<6} {name:<20} {r['mean']:>8.3f} s {spread:>7} {cpu(r):>7.2f} s "
              f"{records / r['mean']:>10.0f} {r['mean'] / base['mean']:>6.2f} "
              f"{cpu(r) / cpu(base):>6.2f}")
ratio = evtx["zivirozo text"]["mean"] / evtx["evtxexport"]["mean"]
print(f"\ngoal, zivirozo decoding the .evtx in no more time than evtxexport takes to print it: "
      f"{'met' if ratio <= 1 else 'missed'} ({ratio:.2f} of its time)")
EOF
