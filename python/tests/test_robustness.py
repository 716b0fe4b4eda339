"""Any bytes at all give events or one of the package's exceptions, and the
same events and problems as the tool; readers closed, left or closed from
another thread end their reading."""

import io
import json
import os
import random
import threading
import time

import pytest

import zivirozo
from conftest import EXAMPLES, make_log, tool_outcome, tool_output

ATTRIBUTES = [
    name for name in dir(zivirozo.Event) if isinstance(getattr(zivirozo.Event, name), property)
]


def every_attribute(event):
    for name in ATTRIBUTES:
        getattr(event, name)
    event.text_crlf()
    repr(event)
    return json.loads(event.as_json())


def damaged(data, rng):
    """`data` with a few bytes changed, a piece cut out, or cut short."""
    data = bytearray(data)
    how = rng.randrange(3)
    if how == 0:
        for _ in range(rng.randint(1, 16)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif how == 1:
        at = rng.randrange(len(data))
        del data[at : at + rng.randint(1, 5000)]
    else:
        del data[rng.randrange(len(data)) :]
    return bytes(data)


@pytest.fixture(scope="module")
def originals(generated):
    return {
        "evtx": (EXAMPLES / "system-sample.evtx").read_bytes(),
        "evt": (EXAMPLES / "system-sample.evt").read_bytes(),
        "records": generated["records"].read_bytes()[:60000],
    }


@pytest.mark.parametrize("kind", ["evtx", "evt", "records"])
@pytest.mark.parametrize("seed", range(40))
def test_damaged_logs_read_as_the_tool_reads_them(originals, tmp_path, kind, seed):
    path = tmp_path / f"damaged.{kind}"
    path.write_bytes(damaged(originals[kind], random.Random(f"{kind} {seed}")))
    expected, problems = tool_output("--all", path)
    met = []
    outcome = tool_outcome("--all", path)
    try:
        events = zivirozo.read(path, all=True, on_problem=met.append)
    except zivirozo.FormatError as refused:
        assert (expected, problems) == ([], [f"zivirozo: {refused}"])
        assert outcome == "not read"
        return
    assert [every_attribute(event) for event in events] == expected
    assert [f"zivirozo: {problem}" for problem in met] == problems
    assert events.outcome == outcome


@pytest.mark.parametrize("head", [b"ElfFile\0", b"0\0\0\0LfLe", b"\x80\0\0\0LfLe"])
@pytest.mark.parametrize("seed", range(5))
def test_random_bytes_behind_a_log_signature_are_read_without_harm(head, seed):
    rng = random.Random(seed)
    data = head + bytes(rng.randrange(256) for _ in range(rng.choice([10, 5000, 200000])))
    events = zivirozo.read(io.BytesIO(data), all=True, on_problem=lambda problem: None)
    for event in events:
        every_attribute(event)
    assert events.counts is not None


def test_a_closed_or_left_reader_stops_and_its_thread_ends(generated):
    threads = len(os.listdir("/proc/self/task"))
    with zivirozo.read(generated["evtx"], all=True) as events:
        next(events)
    with pytest.raises(StopIteration):
        next(events)
    assert events.counts is None, "a closed reader has no counts of the whole input"
    left = [zivirozo.read(generated[kind], all=True) for kind in ("evtx", "evt", "records")]
    for events in left:
        next(events)
    del left, events
    assert len(os.listdir("/proc/self/task")) == threads


def test_closing_from_another_thread_ends_a_wait_for_bytes(generated):
    """The reader waits for a pipe whose writer has gone quiet; another thread
    closes the reader, and the writer hangs up a little later (close() waits
    for a read of the file object in progress to return); the iteration ends
    with what was read before. (.evtx is read a chunk at a time.)"""
    data = generated["evtx"].read_bytes()
    read_end, write_end = os.pipe()
    taken = []
    closing = threading.Event()

    def write_then_hang_up():
        # Half the log, as far as the reader takes it: once it is closed,
        # nobody reads the pipe, and a blocking write would wait for ever.
        os.set_blocking(write_end, False)
        with open(write_end, "wb", buffering=0) as pipe:
            half = memoryview(data)[: len(data) // 2]
            while half and not closing.is_set():
                try:
                    half = half[pipe.write(half) or 0 :]
                except BlockingIOError:
                    closing.wait(0.01)
            closing.wait()
            closing.wait(0.2)

    def close():
        while not taken:
            closing.wait(0.01)
        closing.set()
        events.close()

    helpers = [threading.Thread(target=write_then_hang_up), threading.Thread(target=close)]
    with open(read_end, "rb", buffering=0) as pipe:
        helpers[0].start()
        events = zivirozo.read(pipe, all=True, on_problem=lambda problem: None)
        helpers[1].start()
        for event in events:
            taken.append(event.record)
        for helper in helpers:
            helper.join()
    whole = [event.record for event in zivirozo.read(generated["evtx"], all=True)]
    assert taken and taken == whole[: len(taken)] and len(taken) < len(whole)


def test_closing_from_another_thread_ends_a_reading_between_its_stretches(tmp_path):
    """A log read in the iterating thread, a filter leaving every event out so
    that one next() reads it all: another thread closes the reader a few
    stretches in, and the iteration ends there, before the log's end."""
    data = make_log(tmp_path / "long.evtx", 60000, 5).read_bytes()
    file = io.BytesIO(data)
    events = zivirozo.read(file, computer="no-such-computer")

    def close_a_few_stretches_in():
        while file.tell() < len(data) // 4:
            time.sleep(0.0005)
        events.close()

    closer = threading.Thread(target=close_a_few_stretches_in)
    closer.start()
    try:
        with pytest.raises(StopIteration):
            next(events)
    finally:
        closer.join()
    assert events.counts is None and file.tell() < len(data)
    with pytest.raises(StopIteration):
        next(events)
