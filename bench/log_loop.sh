#!/usr/bin/env bash
# The Log's range loop against the tool on the 200,000-record log, each on one
# core (taskset -c 5): processor time (user + system, getrusage) of the best of fifteen runs.
#   bench/log_loop.sh BUILD_DIR     (a release or dev build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/lib.sh"
build=$(cd "${1:-$root/build/release}" && pwd)
bench_programs log-loop
"$mklog" -n 200000 -s 9 "$work/big.evtx"
/usr/bin/python3 - "$tool" "$build/bench/zivirozo_log_loop" "$work/big.evtx" <<'PY'
import resource, subprocess, sys
tool, loop, log = sys.argv[1:]
def cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime
def best(program):
    times = []
    for _ in range(15):
        before = cpu()
        subprocess.run(["taskset", "-c", "5", program, log], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        times.append(cpu() - before)
    return min(times)
t, l = best(tool), best(loop)
print(f"tool {t * 1000:.1f} ms, Log loop {l * 1000:.1f} ms, loop/tool {l / t:.3f}")
PY
