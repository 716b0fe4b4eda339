#!/usr/bin/env bash
# What one start of the host tool costs, against a program that does nothing:
# hyperfine times, in the same run, `/bin/true`, `zivirozo --version` and
# `zivirozo -q` on the example .evtx, and, for each LOG given, `zivirozo -q`
# on it against the exporter of its format (evtxexport for .evtx, evtexport
# for .evt); every output goes to /dev/null. Prints the median wall time of
# each, its CPU time (user + system), how far it is above /bin/true's, and a
# log's ratio to its exporter. Also prints the shared libraries the tool loads
# at start (ldd).
#
#   bench/start_up.sh [-r RUNS] [-b BUILD_DIR] [LOG...]
#
# Defaults: 30 timed runs after 3 warm-ups, build/release. The tool must be
# built there (scripts/build.sh release zivirozo_cli). hyperfine's results go
# to BUILD_DIR/start-up/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=30
build="$root/build/release"
usage() {
  echo "usage: bench/start_up.sh [-r RUNS] [-b BUILD_DIR] [LOG...]" >&2
  exit 2
}
while getopts r:b:h option; do
  case $option in
    r) runs=$OPTARG ;;
    b) build=$(cd "$OPTARG" && pwd) ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))

tool="$build/tools/zivirozo/zivirozo"
[ -x "$tool" ] || { echo "start_up.sh: $tool not built (scripts/build.sh release zivirozo_cli)" >&2; exit 1; }
. "$root/bench/lib.sh"
bench_needs start_up.sh hyperfine

work="$build/start-up"
mkdir -p "$work"
echo "machine: $(nproc) of $(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg), $(hyperfine --version)"
echo "libraries loaded at start: $(ldd "$tool" | awk '{print $1}' | grep -v '^linux-vdso' | tr '\n' ' ')"

# hyperfine splits a command into words as a shell would: paths are quoted.
z=$(printf '%q' "$tool")
sample=$(printf '%q' "$root/examples/system-sample.evtx")
arguments=(-n "/bin/true" "/bin/true"
           -n "zivirozo --version" "$z --version"
           -n "zivirozo -q example .evtx" "$z -q $sample")
for log in "$@"; do
  case $log in
    *.evtx) exporter=evtxexport ;;
    *.evt) exporter=evtexport ;;
    *) echo "start_up.sh: $log is neither .evtx nor .evt" >&2; exit 2 ;;
  esac
  command -v "$exporter" >/dev/null || { echo "start_up.sh: $exporter is missing" >&2; exit 1; }
  quoted=$(printf '%q' "$log")
  arguments+=(-n "zivirozo -q $(basename "$log")" "$z -q $quoted"
              -n "$exporter $(basename "$log")" "$exporter $quoted")
done
hyperfine -N --style basic --runs "$runs" --warmup 3 --export-json "$work/start-up.json" \
  "${arguments[@]}" >/dev/null

python3 - "$work/start-up.json" <<'EOF'
import json, sys

results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
exporters = {r["command"].split(" ", 1)[1]: r["median"] for r in results
             if r["command"].startswith(("evtxexport ", "evtexport "))}
print(f"\nmedian of {len(results[0]['times'])} runs; CPU is the mean user + system time")
print(f"{'command':<44} {'median':>9} {'CPU':>9} {'above /bin/true':>16} {'ratio':>7}")
for r in results:
    name = r["command"]
    above = "" if r is results[0] else f"{(r['median'] - base) * 1e3:+.2f} ms"
    ratio = ""
    if name.startswith("zivirozo -q ") and name[len("zivirozo -q "):] in exporters:
        ratio = f"{r['median'] / exporters[name[len('zivirozo -q '):]]:.3f}"
    print(f"{name:<44} {r['median'] * 1e3:7.2f} ms {(r['user'] + r['system']) * 1e3:6.2f} ms "
          f"{above:>16} {ratio:>7}")
EOF
