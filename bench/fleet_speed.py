#!/usr/bin/python3
"""The fleet path's speed on a local Dask cluster: zivirozo.dask's summary with
one worker process against two, on 500 logs of both formats and on one large
.evtx read in chunk ranges; the fixed cost of a task (scheduler round trips)
and of a file; and the joining of partial summaries per decoded event.
Prints a Markdown table; the logs are written to BUILD_DIR/fleet-speed/.

    /usr/bin/python3 bench/fleet_speed.py [-r RUNS] [--large-mb MB] [BUILD_DIR]

Defaults: the best of 3 runs, a 1024 MB log, BUILD_DIR build/release
(scripts/bench.sh builds it). The package is imported from BUILD_DIR/python.
The machine should be otherwise idle: the speed-up is a ratio of wall times.
"""

import argparse
import os
import subprocess
import sys
import time

from benchlib import RELEASE, Build, times


def best_time(action, runs):
    return min(times(action, runs))


def write_logs(build, folder, large_mb):
    logs = [str(build.log(folder / f"server{n:03d}.{'evtx' if n % 2 == 0 else 'evt'}", 2000, n + 1))
            for n in range(500)]
    tiny = [str(build.log(folder / "tiny" / f"tiny{n:03d}.evtx", 1, n + 1)) for n in range(500)]
    # About 317 bytes a record in the writer's .evtx.
    large = build.log(folder / f"large-{large_mb}mb.evtx", large_mb * 3300, 5)
    return logs, tiny, str(large)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-r", "--runs", type=int, default=3)
    parser.add_argument("--large-mb", type=int, default=1024)
    parser.add_argument("build", nargs="?", default=str(RELEASE))
    args = parser.parse_args()
    build = Build(args.build)
    sys.path.insert(0, str(build.python))
    os.environ["PYTHONPATH"] = str(build.python)
    import distributed
    import zivirozo
    import zivirozo.dask as fleet

    tool = str(build.tool)
    logs, tiny, large = write_logs(build, build.folder / "fleet-speed", args.large_mb)
    logs_mb = sum(os.path.getsize(path) for path in logs) / 2**20
    large_mb = os.path.getsize(large) / 2**20
    options = zivirozo._options(False, None, None, None, None, None, None, False, 1)

    rows = []
    tool_logs = best_time(lambda: subprocess.run(
        [tool, "--summary", "--jobs", "1", "-q", *logs], stdout=subprocess.DEVNULL, check=False), args.runs)
    tool_large = best_time(lambda: subprocess.run(
        [tool, "--summary", "--jobs", "1", "-q", large], stdout=subprocess.DEVNULL, check=False), args.runs)
    times = {}
    for workers in (1, 2):
        cluster = distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                           dashboard_address=None, host="127.0.0.1", silence_logs=50)
        with distributed.Client(cluster) as client:
            fleet.render(logs[:10])  # the workers import the package once
            times[workers, "logs"] = best_time(lambda: fleet.render(logs, format="json"), args.runs)
            times[workers, "large"] = best_time(lambda: fleet.render([large], format="json"), args.runs)
            times[workers, "tiny"] = best_time(
                lambda: fleet.render(tiny, format="json"), args.runs)
            tasks = 2000
            times[workers, "task"] = best_time(
                lambda: client.gather(client.map(_nothing, range(tasks), pure=False)), args.runs) / tasks
        cluster.close()

    # Joining on one machine: every piece's summary into one, per decoded event.
    pieces = [zivirozo._zivirozo.PartialSummary.read_path(path, os.fsencode(path), n, n, options, False)
              for n, path in enumerate(logs)]
    joined = zivirozo._zivirozo.PartialSummary()
    start = time.perf_counter()
    for piece in pieces:
        joined.merge(piece, options)
    join_seconds = time.perf_counter() - start
    state = joined.__getstate__()
    _, messages, _ = joined.render(True, False, False)
    decoded = int(messages[-1].split(" decoded")[0].rsplit(" ", 1)[1])

    rows.append(("500 logs (%.0f MB), one worker" % logs_mb, f"{times[1, 'logs']:.2f} s",
                 f"the tool on one thread: {tool_logs:.2f} s"))
    rows.append(("500 logs, two workers", f"{times[2, 'logs']:.2f} s",
                 f"speed-up {times[1, 'logs'] / times[2, 'logs']:.2f}x"))
    rows.append((f"one {large_mb:.0f} MB .evtx read in chunk ranges, one worker",
                 f"{times[1, 'large']:.2f} s", f"the tool on one thread: {tool_large:.2f} s"))
    rows.append(("the same, two workers", f"{times[2, 'large']:.2f} s",
                 f"speed-up {times[1, 'large'] / times[2, 'large']:.2f}x"))
    rows.append(("fixed cost per file (500 one-record logs, read in batches, one worker)",
                 f"{times[1, 'tiny'] / len(tiny) * 1000:.1f} ms",
                 f"two workers: {times[2, 'tiny'] / len(tiny) * 1000:.1f} ms"))
    rows.append(("fixed cost per task (2000 empty tasks, one worker)",
                 f"{times[1, 'task'] * 1000:.2f} ms", f"two workers: {times[2, 'task'] * 1000:.2f} ms"))
    rows.append((f"joining 500 partial summaries ({decoded} decoded events) on one core",
                 f"{join_seconds:.2f} s",
                 f"{join_seconds / decoded * 1e6:.2f} us and {len(state) / decoded:.0f} bytes an event"))
    print("| Measure | Time | Against |")
    print("|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


def _nothing(n):
    return n


if __name__ == "__main__":
    main()
