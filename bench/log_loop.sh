#!/usr/bin/env bash
# The Log's range loop against the tool on the 200,000-record log, each on one
# core (taskset -c 5): processor time (user + system, getrusage) of the best of
# fifteen runs. Then the loop read in the caller's thread (jobs 1) against
# read ahead on threads (jobs 2), each on the same two cores (taskset -c 5,6):
# wall time and processor time of the best of fifteen runs.
#   bench/log_loop.sh BUILD_DIR     (a release or dev build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/lib.sh"
build=$(cd "${1:-$root/build/release}" && pwd)
bench_programs log-loop
"$mklog" -n 200000 -s 9 "$work/big.evtx"
/usr/bin/python3 - "$tool" "$build/bench/zivirozo_log_loop" "$work/big.evtx" <<'PY'
import resource, subprocess, sys, time
tool, loop, log = sys.argv[1:]
def cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime
def best(command, cores="5"):
    walls, cpus = [], []
    for _ in range(15):
        before, start = cpu(), time.perf_counter()
        subprocess.run(["taskset", "-c", cores, *command], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        walls.append(time.perf_counter() - start)
        cpus.append(cpu() - before)
    return min(walls), min(cpus)
t, l = best([tool, log])[1], best([loop, log])[1]
print(f"tool {t * 1000:.1f} ms, Log loop {l * 1000:.1f} ms, loop/tool {l / t:.3f}")
(w1, c1), (w2, c2) = best([loop, log, "1"], "5,6"), best([loop, log, "2"], "5,6")
print(f"Log loop on 2 cores: jobs 1 {w1 * 1000:.1f} ms wall ({c1 * 1000:.1f} ms processor), "
      f"jobs 2 {w2 * 1000:.1f} ms wall ({c2 * 1000:.1f} ms processor), jobs 2/jobs 1 wall "
      f"{w2 / w1:.3f}")
PY
