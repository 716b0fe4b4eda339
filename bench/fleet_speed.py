#!/usr/bin/python3
"""The fleet path's speed on a local Dask cluster: zivirozo.dask's summary with
one worker process against two, on 500 logs of both formats and on one large
.evtx read in chunk ranges; the fixed cost of a task (scheduler round trips)
and of a file; the keys each decoded event sends through the shuffle; and the
peak memory of the client, the scheduler, the largest worker and the largest
task over about 1 million and about 10 million decoded events (the large log
given again and again: every event after its first reading is a duplicate of
another input).
Prints a Markdown table; the logs are written to BUILD_DIR/fleet-speed/.

    taskset -c 2,3 /usr/bin/python3 bench/fleet_speed.py [-r RUNS] [--large-mb MB]
        [--memory-events N,N] [BUILD_DIR]

Defaults: the best (and the median) of 3 runs, each on a settled cluster, a
1024 MB log, 1000000,10000000 events, BUILD_DIR build/release (scripts/bench.sh builds it). The package is imported
from BUILD_DIR/python. `taskset` gives the cluster (its processes inherit
the mask) exactly the cores of the machine it stands for; they should be
otherwise idle: the speed-up is a ratio of wall times.
"""

import argparse
import json
import os
import socket
import subprocess
import sys
import time

import statistics

from benchlib import RELEASE, Build, times

# Between runs on a cluster: the workers release the last run's results for a
# few tens of milliseconds after it ends, which a run started at once waits
# for; a user's run starts on a settled cluster.
SETTLE_SECONDS = 0.1


def best_time(action, runs):
    return min(times(action, runs))


def settled_times(action, runs):
    """The wall times of `runs` calls of `action`, each on a settled cluster."""
    out = []
    for _ in range(runs):
        time.sleep(SETTLE_SECONDS)
        out.extend(times(action, 1))
    return out


def write_logs(writer, folder, large_mb):
    logs = [str(writer.log(folder / f"server{n:03d}.{'evtx' if n % 2 == 0 else 'evt'}", 2000, n + 1))
            for n in range(500)]
    tiny = [str(writer.log(folder / "tiny" / f"tiny{n:03d}.evtx", 1, n + 1)) for n in range(500)]
    # About 317 bytes a record in the writer's .evtx: 3.4 million records for 1 GB.
    records = large_mb * 3400000 // 1024
    large = writer.log(folder / f"large-{records}.evtx", records, 9)
    return logs, tiny, str(large)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-r", "--runs", type=int, default=3)
    parser.add_argument("--large-mb", type=int, default=1024)
    parser.add_argument("--memory-events", default="1000000,10000000",
                        help="decoded events of the memory runs, comma-separated ('' for none)")
    parser.add_argument("--tasks", type=int, default=40000, help="empty tasks for the task cost")
    parser.add_argument("--only-memory", action="store_true", help="the memory runs alone")
    parser.add_argument("build", nargs="?", default=str(RELEASE))
    args = parser.parse_args()
    programs = Build(args.build)
    build = programs.folder
    sys.path.insert(0, str(build / "python"))
    os.environ["PYTHONPATH"] = str(build / "python")
    import distributed
    import zivirozo
    import zivirozo.dask as fleet

    tool = str(programs.tool)
    logs, tiny, large = write_logs(programs, build / "fleet-speed", args.large_mb)
    logs_mb = sum(os.path.getsize(path) for path in logs) / 2**20
    large_mb = os.path.getsize(large) / 2**20
    options = zivirozo._options(jobs=1)

    rows = []
    if args.only_memory:
        memory_rows(rows, args, build, tool, large)
        print_rows(rows)
        return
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
            for name, inputs in (("logs", logs), ("large", [large]), ("tiny", tiny)):
                times[workers, name] = settled_times(lambda: fleet.render(inputs, format="json"),
                                                     args.runs)
            if workers == 1:
                started = time.perf_counter()
                client.gather(client.map(_nothing, range(args.tasks), pure=False))
                times["tasks"] = time.perf_counter() - started
        cluster.close()

    # What each decoded event sends through the shuffle: its key's columns (a
    # bucket's render piece is one number).
    piece = zivirozo._zivirozo.PartialSummary.read_path(logs[0], os.fsencode(logs[0]), 0, 0, options, False)
    keys = fleet._decide.buckets(piece.keys(), 0, 1)[0]
    decoded = decoded_events(tool, logs)

    best = {key: min(value) for key, value in times.items() if key != "tasks"}
    median = {key: statistics.median(value) for key, value in times.items() if key != "tasks"}

    def timed(key):
        return f"{best[key]:.2f} s (median {median[key]:.2f} s)"

    def speed_up(name):
        return (f"speed-up {best[1, name] / best[2, name]:.2f}x "
                f"({median[1, name] / median[2, name]:.2f}x of the medians)")

    rows.append(("500 logs (%.0f MB), one worker" % logs_mb, timed((1, "logs")),
                 f"the tool on one thread: {tool_logs:.2f} s"))
    rows.append(("500 logs, two workers", timed((2, "logs")), speed_up("logs")))
    rows.append((f"one {large_mb:.0f} MB .evtx read in chunk ranges, one worker",
                 timed((1, "large")), f"the tool on one thread: {tool_large:.2f} s"))
    rows.append(("the same, two workers", timed((2, "large")), speed_up("large")))
    rows.append(("fixed cost per file (500 one-record logs, read in batches, one worker)",
                 f"{best[1, 'tiny'] / len(tiny) * 1000:.1f} ms",
                 f"two workers: {best[2, 'tiny'] / len(tiny) * 1000:.1f} ms"))
    rows.append((f"the scheduler's cost of {args.tasks:,} empty tasks (one worker)",
                 f"{times['tasks']:.1f} s", f"{times['tasks'] / args.tasks * 1000:.2f} ms a task"))
    per_key = sum(getattr(column, "nbytes", 0) for column in keys.values()) / len(keys["hash"])
    rows.append(("keys through the shuffle", f"{per_key:.0f} bytes an event",
                 f"{decoded:,} decoded events in the 500 logs"))
    memory_rows(rows, args, build, tool, large)
    print_rows(rows)


def print_rows(rows):
    print("| Measure | Time | Against |")
    print("|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


def memory_rows(rows, args, build, tool, large):
    for events in [int(n) for n in args.memory_events.split(",") if n]:
        copies = max(1, round(events / decoded_events(tool, [large])))
        peaks = memory_run(build, [large] * copies)
        rows.append((f"peak memory over {copies} copies of the large log "
                     f"({copies * decoded_events(tool, [large]):,} decoded events), two workers",
                     f"client {peaks['client']:.0f} MB, largest task's peak "
                     f"{peaks['task'][0]:.0f} MB ({peaks['task'][2]}, {peaks['task'][1]:.0f} MB "
                     f"of keys arriving meanwhile for later tasks), of a task with the worker "
                     f"to itself {peaks['alone'][0]:.0f} MB ({peaks['alone'][1]})",
                     f"scheduler {peaks['scheduler']:.0f} MB, largest worker process "
                     f"{peaks['worker']:.0f} MB, {peaks['seconds']:.0f} s"))


def _nothing(n):
    return n


_DECODED = {}


def decoded_events(tool, logs):
    """The decoded events of the logs, each reading counted."""
    if tuple(logs) not in _DECODED:
        done = subprocess.run([tool, "--summary", "--keep-duplicates", "--format", "json", *logs],
                              capture_output=True, check=False)
        _DECODED[tuple(logs)] = sum(json.loads(line)["count"] for line in done.stdout.splitlines()
                                    if json.loads(line)["scope"] == "all")
    return _DECODED[tuple(logs)]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# The client in a process of its own, against a scheduler and two workers of
# their own: each one's peak is its own.
MEMORY_CLIENT = """
import json, os, sys, time
import distributed, zivirozo, zivirozo.dask as fleet

def status(field):
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field)) / 1024

def peak():
    # VmHWM: this process's own peak (ru_maxrss would keep its parent's across exec).
    return status("VmHWM")

class TaskPeaks(distributed.WorkerPlugin):
    # Each task's own peak: the worker's high-water mark is reset as a task
    # starts (one thread a worker: tasks do not overlap), and read as it ends,
    # above what the process held at its start. The keys that arrive
    # meanwhile, for the worker's later tasks, are counted apart: a task
    # during which none arrived and none were sent had the worker to itself.
    def setup(self, worker):
        self.worker, self.start, self.arrived, self.process = worker, 0.0, 0.0, 0.0
        self.largest, self.alone = (0.0, 0.0, ""), (0.0, "")
    def transition(self, key, start, finish, **kwargs):
        self.process = max(self.process, status("VmHWM"))
        if finish == "executing":
            with open("/proc/self/clear_refs", "w") as refs:
                refs.write("5")
            self.start, self.arrived = status("VmRSS"), 0.0
            self.sent = self.worker.transfer_outgoing_count_total
        elif start == "flight" and finish == "memory":
            self.arrived += (self.worker.state.tasks[key].nbytes or 0) / 2**20
        elif start == "executing":
            peak, kind = status("VmHWM") - self.start, str(key).split("-")[0].strip("('")
            self.largest = max(self.largest, (peak, self.arrived, kind))
            sent = self.worker.transfer_outgoing_count_total - self.sent
            if self.arrived == 0 and sent == 0 and self.worker.transfer_outgoing_count == 0:
                self.alone = max(self.alone, (peak, kind))

def task_peaks(dask_worker):
    plugin = dask_worker.plugins["task-peaks"]
    return plugin.largest, plugin.alone

def process_peak(dask_worker):
    return max(dask_worker.plugins["task-peaks"].process, peak())

client = distributed.Client(sys.argv[1])
client.wait_for_workers(2)
client.register_worker_plugin(TaskPeaks(), name="task-peaks")
started = time.perf_counter()
items = fleet.list_on_cluster(sys.argv[2:])[0]
size = fleet.task_bytes(items, 2)
rendered = fleet.rendered_graph(items, zivirozo._options(jobs=1), False, True, False, size,
                                fleet.FAN_IN, None, fleet.partitions_for(items, 2, size))
with open(os.devnull, "wb") as out:
    rendered.write(client.compute(rendered.pieces), out.write)
seconds = time.perf_counter() - started
peaks = client.run(task_peaks).values()
print(json.dumps(dict(seconds=seconds, client=peak(), scheduler=client.run_on_scheduler(peak),
                      worker=max(client.run(process_peak).values()),
                      task=max(largest for largest, _ in peaks),
                      alone=max(alone for _, alone in peaks))))
"""


def memory_run(build, inputs):
    env = dict(os.environ, PYTHONPATH=str(build / "python"))
    address = f"tcp://127.0.0.1:{free_port()}"
    quiet = dict(env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes = [subprocess.Popen(["dask-scheduler", "--host", "127.0.0.1", "--port",
                                   address.rsplit(":", 1)[1], "--no-dashboard"], **quiet)]
    try:
        for _ in range(2):
            processes.append(subprocess.Popen(["dask-worker", address, "--nworkers", "1", "--nthreads", "1",
                                               "--no-dashboard", "--memory-limit", "0"], **quiet))
        done = subprocess.run([sys.executable, "-c", MEMORY_CLIENT, address, *inputs], env=env,
                              capture_output=True, check=True, text=True)
        return json.loads(done.stdout)
    finally:
        for process in processes:
            process.terminate()
        for process in processes:
            process.wait(timeout=60)


if __name__ == "__main__":
    main()
