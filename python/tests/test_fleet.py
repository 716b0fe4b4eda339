"""The fleet path on a real Dask cluster (worker processes on the loopback):
zivirozo.dask and zivirozo-fleet give exactly what the tool gives for the same
inputs, whatever the inputs hold, however the pieces are grouped, and when a
worker dies while tasks run."""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import zipfile

import pytest

import zivirozo
import zivirozo.dask as fleet
from conftest import COUNTS, make_log, run_tool
from test_pandas import DTYPES, json_values, without_nulls

distributed = pytest.importorskip("distributed")

# Small enough that a 500-log run takes seconds; the large logs are split.
RANGE_CHUNKS = 16


def damage(path, at, junk):
    data = bytearray(path.read_bytes())
    data[at:at + len(junk)] = junk
    path.write_bytes(bytes(data))


@pytest.fixture(scope="module")
def logs(tmp_path_factory):
    """500 inputs in a fixed order: logs of both formats (some read twice, as
    .evt beside their .evtx or as a copy), damaged ones (cut, a chunk or record
    overwritten), foreign and empty files, large logs read in ranges (one of
    them damaged inside), a zip bundle and a path that names no file."""
    folder = tmp_path_factory.mktemp("fleet")
    inputs = []
    for n in range(180):
        inputs.append(make_log(folder / f"srv{n:03d}.evtx", 40 + n * 7 % 300, n))
    for n in range(180):
        # Every fourth .evt holds the same events as an .evtx: duplicates.
        seed = n if n % 4 == 0 else 1000 + n
        inputs.append(make_log(folder / f"old{n:03d}.evt", 40 + n * 7 % 300 if n % 4 == 0 else 90, seed))
    for n in range(30):
        copy = folder / f"copy{n:02d}.evtx"
        shutil.copyfile(inputs[n * 5], copy)
        inputs.append(copy)
    for n in range(40):
        cut = make_log(folder / f"cut{n:02d}.{'evtx' if n % 2 else 'evt'}", 300, 2000 + n)
        size = cut.stat().st_size
        if n % 4 == 0:
            damage(cut, 4096 + 65536 + 700 if n % 2 else size // 2, b"\xA5" * 300)
        else:
            os.truncate(cut, size * (n % 3 + 1) // 4)
        inputs.append(cut)
    for n in range(20):
        text = folder / f"notes{n:02d}.txt"
        text.write_text("Date and Time,Source,Event ID\n" * (n + 1))
        inputs.append(text)
    pdf = folder / "report.pdf"
    pdf.write_bytes(b"%PDF-1.7\n" + bytes(200))
    inputs.append(pdf)
    for n in range(10):
        empty = folder / f"empty{n}.evtx"
        empty.write_bytes(b"")
        inputs.append(empty)
    for n in range(3):
        inputs.append(make_log(folder / f"large{n}.evtx", 9000, 500 + n))
    damage(inputs[-1], 4096 + 20 * 65536 + 1000, b"\x00" * 2000)
    inputs.append(inputs[-2])  # a large log given twice
    with zipfile.ZipFile(folder / "case.zip", "w", zipfile.ZIP_DEFLATED) as bundle:
        bundle.write(inputs[7], "logs/srv007.evtx")
        bundle.write(inputs[200], "logs/old020.evt")
    inputs.append(folder / "case.zip")
    inputs.append(folder / "missing.evtx")
    while len(inputs) < 500:
        n = len(inputs)
        inputs.append(make_log(folder / f"more{n}.evtx", 60, 3000 + n))
    return [str(path) for path in inputs]


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
        host="127.0.0.1", silence_logs=50)
    with distributed.Client(cluster) as connected:
        yield connected
    cluster.close()


def tool(*args):
    code, out, err = run_tool("--summary", *args, check=False)
    return out, err.splitlines(), code


def as_tool_says(messages):
    return ["zivirozo: " + message for message in messages]


def test_the_cluster_gives_the_tools_summary_counts_and_problems(logs, client):
    large = [path for path in logs if "large" in path]
    assert zivirozo._zivirozo.plan_ranges(os.fsencode(large[0]), RANGE_CHUNKS), "a large log is split"
    for form in ("json", "text"):
        out, messages, code = fleet.render(logs, format=form, range_chunks=RANGE_CHUNKS, fan_in=4)
        expected_out, expected_err, expected_code = tool("--format", form, *logs)
        assert out == expected_out
        assert as_tool_says(messages) == expected_err
        assert code == expected_code == 1
    assert b"duplicates skipped" in expected_out or any("duplicates skipped" in line for line in expected_err)
    assert any("chunk" in line for line in expected_err)


@pytest.mark.parametrize(
    "options, args",
    [
        (dict(family="tessvik", since="2024-03-01T09:00"), ["--family", "tessvik", "--since", "2024-03-01T09:00"]),
        (dict(adapter="RaidPort1", computer="*"), ["--adapter", "RaidPort1", "--computer", "*"]),
        (dict(until="1999-01-01"), ["--until", "1999-01-01"]),
    ],
)
def test_filters_are_the_tools(logs, client, options, args):
    rows = fleet.summary(logs, range_chunks=RANGE_CHUNKS, **options)
    out, err, code = tool("--format", "json", *args, *logs)
    assert rows == list(json.loads(line) for line in out.splitlines())
    # The problems are the library's, as zivirozo.summary() gives them: the
    # tool's lines but the counts, with the note on what the filters left out.
    assert [f"zivirozo: {problem}" for problem in rows.problems] == [
        line for line in err if not COUNTS.match(line)
    ]
    assert all(isinstance(problem, zivirozo.Problem) for problem in rows.problems)
    assert rows.problems == zivirozo.summary(logs, on_problem=lambda problem: None, **options).problems
    assert rows.outcome == "not read" and code == 1


def test_any_grouping_of_the_pieces_gives_the_same_answer(logs, client):
    some = logs[:40] + [path for path in logs if "large" in path]
    expected = fleet.render(some, format="json", task_mb=0, range_chunks=RANGE_CHUNKS, fan_in=2)
    for task_mb, range_chunks, fan_in in ((0, 5, 3), (1, 64, 64), (0, 0, 2), (None, None, 8)):
        assert fleet.render(some, format="json", task_mb=task_mb, range_chunks=range_chunks,
                            fan_in=fan_in) == expected


MB = 2**20


@pytest.mark.parametrize("sizes, slots, task_size, partitions", [
    ([MB // 2] * 500, 2, 134 * MB, 2),      # a partition a worker thread
    ([MB // 2] * 500, 1, 256 * MB, 1),
    ([1024] * 10, 8, 16 * MB, 1),           # few keys: decided in one task
    ([1024 * MB] * 25, 2, 256 * MB, 25),    # a partition per GiB, whatever the threads
    ([256 * MB] * 1000, 100, 256 * MB, 16),  # each bucket a task: 16 per reading task
    ([256 * MB] * 40000, 100, 256 * MB, 1),
])
def test_the_keys_partitions_follow_the_input_the_threads_and_the_reading_tasks(
        sizes, slots, task_size, partitions):
    items = [fleet.Input(f"{n}.evtx", f"{n}.evtx", None, n, size) for n, size in enumerate(sizes)]
    assert fleet.partitions_for(items, slots, task_size) == partitions


@pytest.fixture(scope="module")
def recurring(tmp_path_factory):
    """Inputs whose events recur across many of them: the same seed as .evtx
    and .evt, longer logs whose first records are shorter ones', copies, a
    large log read in ranges with its copy and its prefix elsewhere, and a
    bundle of copies, in an order where later inputs read earlier ones again."""
    folder = tmp_path_factory.mktemp("recurring")
    inputs = []
    for n in range(48):
        # Each seed's logs grow: a later one reads again several earlier ones.
        seed, records = n % 6, 60 * (1 + n // 6 % 4)
        inputs.append(make_log(folder / f"r{n:02d}.{'evtx' if n % 3 else 'evt'}", records, seed))
    large = make_log(folder / "large.evtx", 6000, 3)
    inputs[10:10] = [large]
    inputs.append(shutil.copyfile(large, folder / "large-copy.evtx"))
    with zipfile.ZipFile(folder / "again.zip", "w") as bundle:
        for at in (0, 5, 20):
            bundle.write(inputs[at], f"logs/{at}-{os.path.basename(inputs[at])}")
    inputs.insert(30, folder / "again.zip")
    return [str(path) for path in inputs]


# KEY_MB 0: a partition of the keys per worker thread, whatever the inputs'
# size; DECIDE_KEYS 50: each partition decided in many ranges of its keys;
# GROUP_MB 0: each decided in CHAIN_GROUPS groups of reading tasks in turn.
@pytest.mark.parametrize("task_mb, range_chunks, fan_in, key_mb, decide_keys, chain_groups", [
    (0, 3, 2, 0, 50, 1),
    (0, 3, 2, 0, 50, 7),
    (0, 4, 3, 64, fleet.DECIDE_KEYS, 60),
    (None, 5, 8, 64, fleet.DECIDE_KEYS, 1),
])
def test_duplicates_across_inputs_and_tasks_are_the_tools(recurring, client, monkeypatch, task_mb,
                                                          range_chunks, fan_in, key_mb, decide_keys,
                                                          chain_groups):
    monkeypatch.setattr(fleet, "KEY_MB", key_mb)
    monkeypatch.setattr(fleet, "DECIDE_KEYS", decide_keys)
    monkeypatch.setattr(fleet, "GROUP_MB", 0 if chain_groups > 1 else fleet.GROUP_MB)
    monkeypatch.setattr(fleet, "CHAIN_GROUPS", chain_groups)
    assert fleet.partitions_for(fleet.list_inputs(recurring)[0], 2) == (2 if key_mb == 0 else 1)
    for form in ("text", "json"):
        out, messages, code = fleet.render(recurring, format=form, task_mb=task_mb,
                                           range_chunks=range_chunks, fan_in=fan_in)
        assert (out, as_tool_says(messages), code) == tool("--format", form, *recurring)
    assert code == 0
    assert any("duplicates skipped (read before from" in line and " and " in line
               for line in messages)


def test_read_events_gives_the_tools_json_lines(logs, client, monkeypatch):
    monkeypatch.setattr(fleet, "KEY_MB", 0)  # the keys in two partitions
    monkeypatch.setattr(fleet, "DECIDE_KEYS", 1000)  # each decided in ranges
    monkeypatch.setattr(fleet, "GROUP_MB", 0)  # and in groups of inputs, in turn
    frame = fleet.read_events(logs, jobs=1)
    assert frame.npartitions == len(logs)
    # One list of columns and dtypes with to_pandas(), in the meta and in each partition.
    assert {column: str(dtype) for column, dtype in frame.dtypes.items()} == DTYPES
    computed = frame.compute()
    assert {column: str(dtype) for column, dtype in computed.dtypes.items()} == DTYPES
    code, out, _ = run_tool("--format", "json", *logs, check=False)
    expected = [json.loads(line) for line in out.splitlines()]
    assert len(computed) == len(expected) > 1000
    assert json_values(computed) == without_nulls(expected)


@pytest.mark.parametrize("most", [3, 50, 1000])
def test_a_partition_decided_in_ranges_of_its_keys_decides_as_at_once(recurring, most):
    options = zivirozo._options()
    pieces = [zivirozo._zivirozo.PartialSummary.read_path(
        path, os.fsencode(path), position, position, options, False)
        for position, path in enumerate(recurring)]
    parts = [fleet._decide.buckets(piece.keys(), rpiece, 1)[0] for rpiece, piece in enumerate(pieces)]
    whole = fleet._decide.decide_by_piece(parts, events=True)
    ranged = fleet._decide.decide_by_piece(parts, events=True, most=most)
    # Each range has rows of its own for the inputs and groups it touches.
    assert len(ranged) > len(whole)

    def answer(decided, rpiece):
        rows = fleet._decide.piece_rows([decided], rpiece)
        counts, columns, origins = fleet._decide.for_piece(rows, int(rows["entry"].max()) + 1)
        return ([one.tolist() for one in counts], [one.tolist() for one in columns], origins,
                fleet._decide.event_orders(rows))

    duplicates = 0
    for rpiece in range(len(pieces)):
        assert answer(ranged, rpiece) == answer(whole, rpiece)
        duplicates += sum(answer(whole, rpiece)[0][2])
    assert duplicates > 1000


def test_a_worker_killed_during_the_shuffle_changes_nothing(logs, client, monkeypatch):
    expected = tool("--format", "json", *logs)
    # The keys decided in groups in turn: the worker lost may hold a step's keys seen.
    monkeypatch.setattr(fleet, "GROUP_MB", 0)
    # One input a task: many pieces of keys, and many shuffle tasks, in flight.
    rendered = fleet.rendered_graph(
        fleet.list_inputs(logs)[0], zivirozo._options(), False, True, False, 0, 4, range_chunks=4,
        partitions=2)
    futures = client.compute(rendered.pieces)
    # Some of the shuffle done and more to come: then one worker process dies.
    deadline = time.monotonic() + 60
    while not any(state == "memory" and "shuffle" in str(key)
                  for key, state in client.run_on_scheduler(_task_states).items()):
        assert time.monotonic() < deadline
        time.sleep(0.02)
    pids = client.run(os.getpid)
    victim = sorted(pids)[0]
    assert not all(future.done() for future in futures)
    os.kill(pids[victim], signal.SIGKILL)
    written = []
    messages, code = rendered.write(futures, written.append)
    assert (b"".join(written), as_tool_says(messages), code) == expected
    assert pids[victim] not in client.run(os.getpid).values()


@pytest.mark.parametrize("arrivals", [
    [0, 1, 2, 3],
    [3, 2, 1, 0],
    [1, 3, 0, 2],
    [2, 0, 1, 4, 3],
])
def test_sections_are_written_in_order_as_soon_as_those_before_them(arrivals):
    written, seen = [], []

    def arrived():
        for at in arrivals:
            yield at, f"s{at}"
            seen.append(len(written))

    fleet._in_order(arrived(), written.append)
    assert written == [f"s{at}" for at in range(len(arrivals))]
    # After each arrival, every place before the first still missing is out.
    for count, written_then in zip(range(1, len(arrivals) + 1), seen):
        came = set(arrivals[:count])
        assert written_then == next(at for at in range(len(arrivals) + 1) if at not in came)


def test_sections_of_a_place_that_never_came_are_an_error():
    with pytest.raises(ValueError, match="place 1 never came"):
        fleet._in_order(iter([(0, "a"), (2, "c")]), [].append)


def test_each_render_piece_receives_its_own_decisions_alone(recurring, client, monkeypatch):
    monkeypatch.setattr(fleet, "GROUP_MB", 0)
    monkeypatch.setattr(fleet, "CHAIN_GROUPS", 5)  # the keys decided in groups of inputs
    tasks = fleet.Tasks()
    heads, reads = fleet._pieces(tasks, fleet.list_inputs(recurring)[0], zivirozo._options(), 0,
                                 2, 2, range_chunks=3)
    decided, group_of = fleet._decisions(tasks, reads, 2)
    own = fleet._per_piece(tasks, (decided, group_of))
    assert len(decided) == 2 and all(len(steps) > 2 for steps in decided)
    whole = [client.gather(client.compute(tasks.delayed(steps))) for steps in decided]
    pieces = [client.gather(client.compute(tasks.delayed(keys))) for keys in own]
    assert len(pieces) == len(heads) > 40
    for rpiece, rows in enumerate(pieces):
        assert all((part["rpiece"] == rpiece).all() for part in rows)
    # Nothing lost: every partition's rows reach the piece they are for.
    for at, steps in enumerate(whole):
        assert sum(len(rows[at]) for rows in pieces) == sum(len(step) for step in steps) > 0


def _task_states(dask_scheduler):
    return {key: task.state for key, task in dask_scheduler.tasks.items()}


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def fleet_command(*args, timeout=300):
    return subprocess.run(
        [sys.executable, "-m", "zivirozo.fleet", *map(str, args)],
        capture_output=True, timeout=timeout,
        env=dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(zivirozo.__file__))),
    )


@pytest.fixture
def separate_cluster(tmp_path):
    """`dask-scheduler` and two `dask-worker` processes, as on real machines."""
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(zivirozo.__file__)))
    port = free_port()
    address = f"tcp://127.0.0.1:{port}"
    processes = [subprocess.Popen(
        ["dask-scheduler", "--host", "127.0.0.1", "--port", str(port), "--no-dashboard"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        for n in range(2):
            processes.append(subprocess.Popen(
                ["dask-worker", address, "--nworkers", "1", "--nthreads", "1", "--no-dashboard",
                 "--local-directory", str(tmp_path / f"worker{n}")],
                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        with distributed.Client(address, timeout="60s") as probe:
            probe.wait_for_workers(2, timeout=120)
        yield address
    finally:
        for process in processes:
            process.terminate()
        for process in processes:
            process.wait(timeout=60)


def test_the_command_on_a_scheduler_and_workers_of_their_own(logs, separate_cluster):
    some = logs[::5] + [path for path in logs if "large" in path]
    done = fleet_command("--scheduler", separate_cluster, "--format", "json",
                         "--range-chunks", RANGE_CHUNKS, *some)
    out, err, code = tool("--format", "json", *some)
    assert done.stdout == out
    assert done.stderr.decode().splitlines() == [
        line.replace("zivirozo:", "zivirozo-fleet:", 1) for line in err]
    assert done.returncode == code == 1


def test_the_command_writes_the_events_one_file_per_input(logs, tmp_path):
    some = logs[:60] + logs[360:400]
    done = fleet_command("--workers", "2", "--events", tmp_path / "events", "--family", "halvoren",
                         "--quiet", *some)
    out, _, code = tool("--quiet", "--family", "halvoren", *some)
    assert done.stdout == out and done.returncode == code
    files = sorted((tmp_path / "events").iterdir())
    assert len(files) == len(some)
    written = b"".join(path.read_bytes() for path in files)
    _, expected, _ = run_tool("--format", "json", "--family", "halvoren", *some, check=False)
    assert written == expected and written


def test_a_scheduler_that_does_not_answer_is_a_clear_error(generated):
    done = fleet_command("--scheduler", f"tcp://127.0.0.1:{free_port()}", generated["evtx"],
                         timeout=120)
    assert done.returncode == 1
    assert done.stdout == b""
    assert b"zivirozo-fleet: cannot reach the scheduler at tcp://127.0.0.1:" in done.stderr


def test_usage_errors_and_patterns_that_match_nothing(tmp_path):
    done = fleet_command("--format", "xml", "x.evtx")
    assert done.returncode == 2 and b"--format" in done.stderr
    done = fleet_command("--since", "yesterday", "x.evtx")
    assert done.returncode == 2 and b"not an ISO 8601 time" in done.stderr
    done = fleet_command("-")
    assert done.returncode == 2 and b"standard input ('-') cannot be read on a cluster" in done.stderr
    done = fleet_command(str(tmp_path / "*.evtx"))
    assert done.returncode == 1
    assert done.stderr.decode().strip() == f"zivirozo-fleet: {tmp_path}/*.evtx: no file matches"


def test_a_damaged_partial_summary_is_refused_not_read():
    piece = zivirozo._zivirozo.PartialSummary.not_read("a.evtx", 0, "cannot read: gone")
    state = piece.__getstate__()
    for cut in (0, 10, len(state) // 2, len(state) - 1):
        with pytest.raises(ValueError, match="not a partial summary"):
            zivirozo._zivirozo.PartialSummary.__new__(zivirozo._zivirozo.PartialSummary).__setstate__(state[:cut])


@pytest.mark.parametrize("decided, rows, why", [
    ([[1, 1], [0, 0], [0, 0]], [[], [], [], [], []], "more inputs than the piece has"),
    ([[1], [0], [0]], [[5], [0], [1], [0], [0]], "no input or group"),
    ([[1], [0], [0]], [[0], [12345], [1], [0], [0]], "no input or group"),
])
def test_decisions_that_name_nothing_of_the_piece_are_refused(generated, decided, rows, why):
    options = zivirozo._options()
    piece = zivirozo._zivirozo.PartialSummary.read_path(
        "a.evtx", os.fsencode(generated["evtx"]), 0, 0, options, False).head()
    with pytest.raises(ValueError, match=why):
        piece.render_inputs(*decided, *rows, False, False, False)


@pytest.mark.parametrize("cut, origins, why", [
    (None, [[(0, 0, 1)]], "an origin of no input of its piece"),
    (None, [[(1, 0, 0)]], "an origin of no input of its piece"),
    (None, [[(0, 1, 0)]], "an origin of no piece"),
    (None, [], "origins for another number of pieces"),
    (10, [[]], "not a partial summary"),
])
def test_rendered_pieces_that_do_not_hold_together_are_refused(generated, cut, origins, why):
    piece = zivirozo._zivirozo.PartialSummary.read_path(
        "a.evtx", os.fsencode(generated["evtx"]), 0, 0, zivirozo._options(), False).head()
    rendered = piece.render_inputs([1], [0], [0], [], [], [], [], [], False, False, False)
    assert zivirozo._zivirozo.render_rendered([rendered], [[]], False, False, False, False)[0]
    with pytest.raises(ValueError, match=why):
        zivirozo._zivirozo.render_rendered([rendered[:cut]], origins, False, False, False, False)
