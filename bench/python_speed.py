#!/usr/bin/python3
"""The Python package's speed: events and records per second through
zivirozo.read() on a System log written by zivirozo-mklog, against the tool on
the same file (`zivirozo --jobs 1 --format json`, and with `--all` for every
record, output to /dev/null), with to_pandas(all=True) (its time and peak
resident memory, in a process of its own, pandas imported before) and
against python-evtx (Debian's python3-evtx) iterating the same log's records
as XML, on its first records only (it is slow); and two threads reading two
logs against one thread reading both. Prints a Markdown table; the logs are
written to BUILD_DIR/python-speed/.

    /usr/bin/python3 bench/python_speed.py [-n RECORDS] [-r RUNS] [--core N] [--evtx-records N] [BUILD_DIR]

Each figure is the least of RUNS runs (wall time), on the one core --core
names when it is given (the tool and the child processes too). Defaults:
200000 records, 5 runs, python-evtx on 2000 records,
BUILD_DIR build/release (scripts/bench.sh builds it; so does
`scripts/build.sh release`). The package is imported from BUILD_DIR/python.
"""

import argparse
import itertools
import os
import subprocess
import sys
import threading
from pathlib import Path

from benchlib import RELEASE, Build, times


def least_time(action, runs):
    return min(times(action, runs))


# to_pandas(all=True) in a process of its own, pandas imported before: its
# wall time and its peak resident memory in MiB.
TO_PANDAS = """
import resource, sys, time, pandas, zivirozo
start = time.perf_counter()
zivirozo.to_pandas(sys.argv[1], all=True)
print(time.perf_counter() - start, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024)
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=RELEASE, type=Path)
    parser.add_argument("-n", "--records", type=int, default=200000)
    parser.add_argument("-r", "--runs", type=int, default=5)
    parser.add_argument("--core", type=int, help="the one core to run on")
    parser.add_argument("--evtx-records", type=int, default=2000)
    options = parser.parse_args()
    if options.core is not None:
        os.sched_setaffinity(0, {options.core})  # the children inherit the one core

    build = Build(options.build)
    sys.path.insert(0, str(build.python))
    import zivirozo

    tool = build.tool
    work = build.folder / "python-speed"
    logs = [build.log(work / f"system-{options.records}-{seed}.evtx", options.records, seed)
            for seed in (1, 2)]
    log = logs[0]
    runs = options.runs
    decoded = sum(1 for _ in zivirozo.read(log))
    rows = []

    def row(what, seconds, events, records=options.records):
        rows.append((what, seconds, events / seconds, records / seconds))

    def tool_json():
        with open(os.devnull, "wb") as null:
            subprocess.run([tool, "--jobs", "1", "--format", "json", "-q", log], stdout=null, check=True)

    def tool_all_json():
        with open(os.devnull, "wb") as null:
            subprocess.run([tool, "--jobs", "1", "--all", "--format", "json", "-q", log], stdout=null,
                           check=True)

    tool_seconds = least_time(tool_json, runs)
    row("`zivirozo --jobs 1 --format json` (the tool, a process)", tool_seconds, decoded)

    def read_events():
        for event in zivirozo.read(log):
            pass

    def read_json():
        for event in zivirozo.read(log):
            event.as_json()

    def read_attributes():
        for event in zivirozo.read(log):
            event.record, event.time, event.adapter, event.kind, event.text

    def read_all():
        for event in zivirozo.read(log, all=True):
            event.record, event.time, event.source, event.event_id

    def read_all_json():
        for event in zivirozo.read(log, all=True):
            event.as_json()

    def read_file_object():
        with open(log, "rb") as file:
            for event in zivirozo.read(file):
                pass

    read_seconds = least_time(read_events, runs)
    row("`zivirozo.read(log)`: the adapter events", read_seconds, decoded)
    row("the same, with `event.as_json()` for each", least_time(read_json, runs), decoded)
    row(
        "the same, with record, time, adapter, kind and text of each",
        least_time(read_attributes, runs),
        decoded,
    )
    row("`zivirozo.read(open(log, 'rb'))`: a file object", least_time(read_file_object, runs), decoded)
    all_seconds = least_time(read_all, runs)
    row("`zivirozo.read(log, all=True)`: every record, four attributes each", all_seconds, options.records)
    tool_all_seconds = least_time(tool_all_json, runs)
    row("`zivirozo --jobs 1 --all --format json` (the tool, a process)", tool_all_seconds, options.records)
    all_json_seconds = least_time(read_all_json, runs)
    row("`zivirozo.read(log, all=True)`, `event.as_json()` of each", all_json_seconds, options.records)
    pandas_runs = [
        subprocess.run([sys.executable, "-c", TO_PANDAS, log], check=True, capture_output=True, text=True,
                       env=dict(os.environ, PYTHONPATH=str(build.python))).stdout.split()
        for _ in range(runs)
    ]
    pandas_seconds = min(float(seconds) for seconds, _ in pandas_runs)
    pandas_peak = min(float(peak) for _, peak in pandas_runs)
    row("`zivirozo.to_pandas(log, all=True)`, pandas imported before", pandas_seconds, options.records)

    from Evtx.Evtx import Evtx

    def python_evtx():
        with Evtx(str(log)) as evtx:
            for record in itertools.islice(evtx.records(), options.evtx_records):
                record.xml()

    evtx_seconds = least_time(python_evtx, 1)
    rows.append(
        (
            f"python-evtx: `record.xml()` of the first {options.evtx_records} records",
            evtx_seconds,
            None,
            options.evtx_records / evtx_seconds,
        )
    )

    # One thread reading both logs against a thread for each. The reading
    # and decoding run without the GIL; the attributes taken are Python's work.
    def read_one(path, every_record):
        for event in zivirozo.read(path, all=every_record):
            event.record, event.time

    def read_both(every_record):
        for path in logs:
            read_one(path, every_record)

    def read_apart(every_record):
        threads = [threading.Thread(target=read_one, args=(path, every_record)) for path in logs]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    threads_rows = []
    for every_record, what in [(False, "the adapter events"), (True, "every record")]:
        one_thread = least_time(lambda: read_both(every_record), runs)
        two_threads = least_time(lambda: read_apart(every_record), runs)
        threads_rows.append((what, one_thread, two_threads))

    core = f", on core {options.core}" if options.core is not None else ""
    print(f"Log: {log.name}, {options.records} records, {decoded} adapter events, "
          f"{log.stat().st_size / 1e6:.1f} MB; least of {runs} runs{core} (python-evtx: one run)")
    print()
    print("| Reading | Time | Events/s | Records/s |")
    print("|---|---|---|---|")
    for what, seconds, events, records in rows:
        shown = f"{events / 1e3:,.0f} k" if events else ""
        print(f"| {what} | {seconds:.3f} s | {shown} | {records / 1e3:,.1f} k |")
    print()
    print(f"`zivirozo.read(log)` against the tool: {read_seconds / tool_seconds:.2f} times its time")
    print(f"Every record, `as_json()` of each against the tool's `--all`: "
          f"{all_json_seconds / tool_all_seconds:.2f} times its time; to_pandas(all=True) "
          f"{pandas_seconds / tool_all_seconds:.2f} times, peak resident {pandas_peak:.0f} MiB")
    evtx_rate = options.evtx_records / evtx_seconds
    print(
        f"`zivirozo.read(log, all=True)` against python-evtx: "
        f"{options.records / all_seconds / evtx_rate:,.0f} times as many records a second"
    )
    for what, one_thread, two_threads in threads_rows:
        print(
            f"Two logs, {what}: one thread {one_thread:.3f} s, two threads {two_threads:.3f} s "
            f"({one_thread / two_threads:.2f} times as fast; {os.cpu_count()} cores)"
        )


if __name__ == "__main__":
    main()
