#!/usr/bin/env bash
# The Log's range loop against the tool on the 200,000-record log, each on one
# core (taskset -c 5): processor time (user + system) of the best of nine runs.
#   bench/log_loop.sh BUILD_DIR     (a release or dev build)
set -euo pipefail
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/logwriter/zivirozo-mklog" -n 200000 -s 9 "$work/big.evtx"
/usr/bin/python3 - "$build/tools/zivirozo/zivirozo" "$build/bench/zivirozo_log_loop" "$work/big.evtx" <<'PY'
import os, subprocess, sys
tool, loop, log = sys.argv[1:]
def best(program):
    times = []
    for _ in range(9):
        before = os.times()
        subprocess.run(["taskset", "-c", "5", program, log], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        after = os.times()
        times.append(after.children_user - before.children_user +
                     after.children_system - before.children_system)
    return min(times)
t, l = best(tool), best(loop)
print(f"tool {t:.3f} s, Log loop {l:.3f} s, loop/tool {l / t:.3f}")
PY
