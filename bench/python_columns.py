#!/usr/bin/python3
"""Every record of a log through the Python package against the tool: the
processor time on one core of `zivirozo --all --format json` (output to
/dev/null), of zivirozo.read(all=True) with as_json() for each event, and of
to_pandas(all=True) (with pandas imported before, and with its import), each
in a process of its own, with that process's peak resident memory. Prints a
Markdown table; the log (zivirozo-mklog -n RECORDS -s 9) is written to
BUILD_DIR/python-columns/.

    /usr/bin/python3 bench/python_columns.py [-n RECORDS] [-r RUNS] [--core N] [BUILD_DIR]

Defaults: 200000 records, the median of 5 runs, core 0, BUILD_DIR build/release.
"""

import argparse
import os
import resource
import statistics
import subprocess
from pathlib import Path

from benchlib import RELEASE, Build

# What each Python case runs, the package imported first.
CASES = {
    "read_json": "for event in zivirozo.read(log, all=True):\n    event.as_json()",
    "to_pandas": "import pandas\nzivirozo.to_pandas(log, all=True)",
}
TIMED = """
import resource, sys, time, zivirozo
log = sys.argv[1]
{setup}
start = time.process_time()
{body}
print(time.process_time() - start, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024)
"""


def child(command, env=None, capture=False):
    """(the child's processor seconds, what it printed when `capture`)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(command, env=env, check=True,
                         stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime, out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=RELEASE, type=Path)
    parser.add_argument("--log", type=Path, help="the log to read (default: written by zivirozo-mklog)")
    parser.add_argument("-n", "--records", type=int, default=200000)
    parser.add_argument("-r", "--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=0)
    parser.add_argument("--python", default="/usr/bin/python3", help="the interpreter to run")
    options = parser.parse_args()
    build = Build(options.build)
    os.sched_setaffinity(0, {options.core})  # the children inherit the one core
    log = options.log or build.log(
        build.folder / "python-columns" / f"system-{options.records}-9.evtx", options.records, 9)
    env = dict(os.environ, PYTHONPATH=str(build.python))
    tool = [build.tool, "-q", "--all", "--format", "json", "--jobs", "1", log]

    rows = []
    tool_times = [child(tool)[0] for _ in range(options.runs)]
    tool_seconds = statistics.median(tool_times)
    rows.append(("`zivirozo --all --format json` (a process)", tool_seconds, None))
    for name, what in [
        ("read_json", "`zivirozo.read(log, all=True)`, `as_json()` of each"),
        ("to_pandas", "`zivirozo.to_pandas(log, all=True)`, pandas imported before"),
        ("to_pandas_import", "the same, pandas imported by it"),
    ]:
        setup = "import pandas" if name == "to_pandas" else ""
        body = CASES["to_pandas" if name.startswith("to_pandas") else name]
        if name == "to_pandas":
            body = "zivirozo.to_pandas(log, all=True)"
        script = TIMED.format(setup=setup, body=body)
        # Each process's own clock (its reading thread's time included) and peak.
        runs = [child([options.python, "-c", script, log], env, True)[1].split() for _ in range(options.runs)]
        seconds = statistics.median(float(run[0]) for run in runs)
        rows.append((what, seconds, max(float(run[1]) for run in runs)))

    print(f"Log: {log.name}, {options.records} records; one core, median of {options.runs} runs")
    print()
    print("| Reading every record | Processor time | Against the tool | Peak resident |")
    print("|---|---|---|---|")
    for what, seconds, rss in rows:
        shown = f"{rss:.0f} MiB" if rss is not None else ""
        print(f"| {what} | {seconds:.3f} s | {seconds / tool_seconds:.2f}× | {shown} |")


if __name__ == "__main__":
    main()
