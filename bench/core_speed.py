"""The host tool's processor time on one core, for each way of reading every
record: zivirozo-mklog writes a System log of RECORDS records (.evtx), and the
tool reads it pinned to one core (taskset -c CORE, --jobs 1), output to
/dev/null, for adapter events, --format json, --all --format json and --all.
Prints the least and the median processor time (user + system) of RUNS runs
and the log's megabytes per second of it; with --base, a second build's tool is
run in turn with this one, for figures before and after a change:

    python3 bench/core_speed.py [-n RECORDS] [-s SEED] [-r RUNS] [-c CORE] [--base BUILD]
                                [--log LOG] BUILD_DIR

Defaults: 200000 records (the log of bench/compare_tools.sh), seed 1, 9 runs;
the log is kept in BUILD_DIR/core-speed/. With --log, the tool reads LOG
instead (an .evtx, an .evt, ANSI records: any log it reads).
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys

from benchlib import Build

MODES = [
    ("adapter events", []),
    ("--format json", ["--format", "json"]),
    ("--all --format json", ["--all", "--format", "json"]),
    ("--all", ["--all"]),
]


def processor_time(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("-n", "--records", type=int, default=200000)
    parser.add_argument("-s", "--seed", type=int, default=1)
    parser.add_argument("-r", "--runs", type=int, default=9)
    parser.add_argument("-c", "--core", default=str(min(os.sched_getaffinity(0))),
                        help="default: the first core this process may run on")
    parser.add_argument("--base", help="a second build, run in turn with this one")
    parser.add_argument("--log", help="a log to read instead of one written here")
    args = parser.parse_args()
    builds = [("", Build(args.build))] + ([("base ", Build(args.base))] if args.base else [])
    this = builds[0][1]
    log = args.log or this.log(
        this.folder / "core-speed" / f"system-{args.records}-seed-{args.seed}.evtx", args.records,
        args.seed)
    size = os.path.getsize(log)
    what = os.path.basename(log) if args.log else f"{args.records} records"
    print(f"log: {what}, {size / 1e6:.1f} MB; core {args.core}, {args.runs} runs")
    for name, options in MODES:
        times = {label: [] for label, _ in builds}
        for _ in range(args.runs):
            for label, build in builds:
                command = ["taskset", "-c", args.core, build.tool, "-q", "--jobs", "1", *options,
                           log]
                times[label].append(processor_time(command))
        for label, _ in builds:
            least, median = min(times[label]), statistics.median(times[label])
            rate = size / max(least, 1e-6) / 1e6
            print(f"{label}{name}: least {least:.3f} s, median {median:.3f} s, "
                  f"{rate:.0f} MB/s of processor time")
    return 0


if __name__ == "__main__":
    sys.exit(main())
