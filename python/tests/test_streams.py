"""Logs read from Python file objects as streams: in pieces of any size,
through pipes, from objects with read() alone; what is no log is refused
before it is read; a file object's failure is raised after the events read
before it; problems reach the callback, the warnings and the reader."""

import io
import json
import os
import signal
import subprocess
import threading
import time
import warnings

import pytest

import zivirozo
from conftest import EXAMPLES, make_log, python_with_package, tool_output


def events_of(source, **options):
    return [event.as_json() for event in zivirozo.read(source, **options)]


class Trickle(io.RawIOBase):
    """Hands out at most `step` bytes a call, through readinto()."""

    def __init__(self, data, step):
        self.data, self.at, self.step = data, 0, step

    def readable(self):
        return True

    def readinto(self, buffer):
        piece = self.data[self.at : self.at + min(self.step, len(buffer))]
        buffer[: len(piece)] = piece
        self.at += len(piece)
        return len(piece)


class ReadOnly:
    """A file object with read() and nothing else (no readinto, no name)."""

    def __init__(self, data, step):
        self.data, self.at, self.step = data, 0, step

    def read(self, size=-1):
        size = min(size, self.step) if size >= 0 else self.step
        piece = self.data[self.at : self.at + size]
        self.at += len(piece)
        return piece


# Logs and the most bytes a call hands out: a few at a time for the small samples.
PIECES = [("sample.evtx", 7), ("sample.evt", 7), ("records", 61), ("evtx", 4093), ("evt", 999)]


@pytest.mark.parametrize("log, step", PIECES, ids=[f"{log} by {step}" for log, step in PIECES])
@pytest.mark.parametrize("make", [Trickle, ReadOnly], ids=["readinto", "read() only"])
def test_a_file_object_read_in_pieces_gives_the_events_of_the_file(generated, log, step, make):
    path = EXAMPLES / f"system-{log}" if log.startswith("sample") else generated[log]
    expected = events_of(path, all=True)
    assert events_of(make(path.read_bytes(), step), all=True, name=str(path)) == expected
    assert events_of(io.BytesIO(path.read_bytes()), all=True, name=str(path)) == expected


def test_an_open_file_is_named_by_its_name_and_read_as_a_stream(generated):
    log = generated["evtx"]
    with open(log, "rb") as file:
        events = zivirozo.read(file)
        assert events.name == str(log)
        assert [event.as_json() for event in events] == events_of(log)
    assert zivirozo.read(io.BytesIO(log.read_bytes())).name == "(stream)"


CONTENTS = [bytes, bytearray, memoryview]


@pytest.mark.parametrize("contents", CONTENTS, ids=lambda kind: kind.__name__)
@pytest.mark.parametrize("log", ["sample.evtx", "evt", "records"])
def test_a_logs_bytes_are_read_as_its_contents_not_as_a_path(generated, log, contents):
    path = EXAMPLES / f"system-{log}" if log.startswith("sample") else generated[log]
    data = contents(path.read_bytes())
    events = zivirozo.read(data, all=True)
    assert events.name == "(bytes)"
    assert [event.as_json() for event in events] == events_of(path, all=True, name="(bytes)")
    assert events_of(data, all=True, name=str(path)) == events_of(path, all=True)
    expected = zivirozo.summary(path)
    for row in expected:
        row["summary_of"] = "(bytes)"
    assert zivirozo.summary([data]) == expected


@pytest.mark.parametrize("contents", CONTENTS, ids=lambda kind: kind.__name__)
def test_bytes_that_hold_no_log_are_refused_in_a_short_message(contents):
    # Even bytes that spell a log's path are contents, not that path.
    for data in [b"examples/system-sample.evtx", bytes(20000)]:
        with pytest.raises(zivirozo.FormatError) as raised:
            zivirozo.read(contents(data))
        assert str(raised.value).startswith("(bytes): offset 0x0: not an event log")
        assert len(str(raised.value)) < 200


@pytest.mark.parametrize("kind", ["evtx", "evt"])
def test_a_pipe_fed_by_a_thread_gives_the_events_of_the_file(generated, kind):
    """The writer thread runs Python while the reader waits for bytes: the
    wait must let the GIL go."""
    data = generated[kind].read_bytes()
    read_end, write_end = os.pipe()

    def feed():
        with open(write_end, "wb", buffering=0) as pipe:
            for at in range(0, len(data), 3001):
                pipe.write(data[at : at + 3001])

    feeder = threading.Thread(target=feed)
    feeder.start()
    with open(read_end, "rb") as pipe:
        piped = events_of(pipe, all=True, name=str(generated[kind]))
    feeder.join()
    assert piped == events_of(generated[kind], all=True)


def test_a_subprocess_output_gives_the_events_of_the_file(generated):
    log = generated["evt"]
    with subprocess.Popen(["cat", str(log)], stdout=subprocess.PIPE) as cat:
        piped = events_of(cat.stdout, name=str(log))
    assert piped == events_of(log)


class Endless(io.RawIOBase):
    """Bytes without end; counts what was taken."""

    def __init__(self, byte):
        self.byte, self.taken = byte, 0

    def readable(self):
        return True

    def readinto(self, buffer):
        if self.taken > 1 << 20:
            raise AssertionError("the reader went on reading what is no log")
        buffer[:] = self.byte * len(buffer)
        self.taken += len(buffer)
        return len(buffer)


@pytest.mark.parametrize("byte", [b"\0", b"x", b"\xff"])
def test_a_stream_that_is_no_log_is_refused_before_it_is_read(byte):
    stream = Endless(byte)
    with pytest.raises(zivirozo.FormatError) as raised:
        zivirozo.read(stream, name="noise")
    assert str(raised.value).startswith(
        "noise: offset 0x0: not an event log (.evtx, .evt) nor ANSI event log records"
    )
    assert stream.taken <= 1 << 16


def test_a_pipe_that_is_no_log_is_refused_while_its_writer_keeps_it_open():
    read_end, write_end = os.pipe()
    os.write(write_end, b"MZ\x90\0 not a log, and the writer is still there")
    try:
        with open(read_end, "rb") as pipe, pytest.raises(zivirozo.FormatError):
            zivirozo.read(pipe)
    finally:
        os.close(write_end)


@pytest.mark.parametrize(
    "data, message",
    [
        (b"", "(stream): empty file"),
        (b"LfLe", "(stream): offset 0x0: not an event log (.evtx, .evt) nor ANSI event log records"),
    ],
)
def test_short_streams_are_refused_in_the_tools_words(data, message):
    with pytest.raises(zivirozo.FormatError) as raised:
        zivirozo.read(io.BytesIO(data))
    assert str(raised.value) == message


def test_a_text_file_or_another_object_is_a_type_error(tmp_path):
    (tmp_path / "log.txt").write_text("text")
    with open(tmp_path / "log.txt") as text, pytest.raises(TypeError):
        zivirozo.read(text)
    with pytest.raises(TypeError):
        zivirozo.read(42)


class FailsAfter(io.RawIOBase):
    """A file whose reads fail once `limit` bytes were given."""

    def __init__(self, data, limit):
        self.data, self.at, self.limit = data, 0, limit

    def readable(self):
        return True

    def readinto(self, buffer):
        if self.at >= self.limit:
            raise ConnectionResetError("the peer went away")
        piece = self.data[self.at : min(self.limit, self.at + len(buffer))]
        buffer[: len(piece)] = piece
        self.at += len(piece)
        return len(piece)


class SeekableFailsAfter(FailsAfter):
    """A file that can seek, read at any offset in the caller's thread, whose
    reads fail at `limit` and past it."""

    def seekable(self):
        return True

    def seek(self, offset, whence=0):
        self.at = offset if whence == 0 else len(self.data) + offset
        return self.at

    def tell(self):
        return self.at


@pytest.mark.parametrize("make", [FailsAfter, SeekableFailsAfter], ids=["stream", "seekable"])
@pytest.mark.parametrize("kind", ["evtx", "evt"])
def test_a_failing_file_object_raises_after_the_events_read_before(generated, kind, make):
    data = generated[kind].read_bytes()
    events = zivirozo.read(
        make(data, len(data) // 2), all=True, on_problem=lambda problem: None
    )
    taken = []
    with pytest.raises(zivirozo.ReadError) as raised:
        for event in events:
            taken.append(event.as_json())
    assert isinstance(raised.value.__cause__, ConnectionResetError)
    whole = events_of(generated[kind], all=True, name="(stream)")
    assert 0 < len(taken) < len(whole) and taken == whole[: len(taken)]
    assert any("the peer went away" in str(problem) for problem in events.problems)
    assert events.counts is not None


class FailingSeek(io.BytesIO):
    """A file that says it can seek, but whose seeks fail once it was read."""

    read_from = False

    def readinto(self, buffer):
        self.read_from = True
        return super().readinto(buffer)

    def seek(self, offset, whence=0):
        if self.read_from:
            raise OSError("the device went away")
        return super().seek(offset, whence)


def test_a_file_object_whose_seek_fails_raises_its_error_after_the_events_read(generated):
    events = zivirozo.read(FailingSeek(generated["evtx"].read_bytes()), on_problem=lambda p: None)
    with pytest.raises(zivirozo.ReadError) as raised:
        list(events)
    assert isinstance(raised.value.__cause__, OSError)
    assert any("the device went away" in str(problem) for problem in events.problems)


@pytest.mark.parametrize("kind", ["evtx", "evt", "records"])
def test_a_seekable_file_object_is_read_from_where_it_stands(generated, kind):
    data = generated[kind].read_bytes()
    file = io.BytesIO(b"a header of another program's" + data)
    file.seek(29)
    expected = events_of(io.BytesIO(data), all=True, name="(stream)")
    assert events_of(file, all=True, name="(stream)") == expected
    assert [json.loads(event) for event in events_of(generated[kind], all=True)] == [
        dict(json.loads(event), file=str(generated[kind])) for event in expected
    ]


def test_a_file_object_failing_at_once_is_a_read_error():
    with pytest.raises(zivirozo.ReadError) as raised:
        zivirozo.read(FailsAfter(b"", 0), name="socket")
    assert str(raised.value) == "socket: cannot read: the peer went away"
    assert isinstance(raised.value.__cause__, ConnectionResetError)


@pytest.fixture(scope="module")
def damaged_evtx(tmp_path_factory):
    """A real log not closed cleanly, whose file reaches into unzeroed space
    from chunk 9 on; a chunk of the log after that space makes it damage."""
    log = (EXAMPLES.parent / "tests" / "data" / "evtx" / "sysmon.evtx").read_bytes()
    path = tmp_path_factory.mktemp("damaged") / "sysmon-damaged.evtx"
    path.write_bytes(log + log[4096 : 4096 + 65536])
    return path


def test_problems_are_warnings_without_a_callback(damaged_evtx):
    _, expected = tool_output("--all", damaged_evtx)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        events = zivirozo.read(damaged_evtx, all=True)
        for _ in events:
            pass
    unreadable = [f"zivirozo: {p}" for p in events.problems if p.effect != "note"]
    assert [f"zivirozo: {w.message}" for w in caught] == unreadable
    assert all(w.category is zivirozo.ProblemWarning for w in caught)
    assert [f"zivirozo: {p}" for p in events.problems] == expected
    assert unreadable and len(unreadable) < len(expected), "notes are not warned of"
    place = events.problems[1]
    assert (place.kind, place.effect, place.where, place.what) == (
        "damaged_chunk", "damaged", "chunk 9 at offset 0x91000", "no chunk signature"
    )
    # The place as numbers: the chunk and its file offset.
    assert (place.chunk, place.offset, place.record, place.member) == (9, 0x91000, None, None)


def test_a_callback_that_raises_stops_the_iteration_with_its_exception(damaged_evtx):
    def refuse(problem):
        raise RuntimeError(f"refused: {problem.what}")

    with pytest.raises(RuntimeError, match="refused: the log was not closed cleanly"):
        for _ in zivirozo.read(damaged_evtx, on_problem=refuse):
            pass


def test_ctrl_c_interrupts_a_wait_for_a_silent_stream():
    """The reader waits for a pipe whose writer says nothing more: a signal
    is handled meanwhile (KeyboardInterrupt), and the reader can be closed.
    Python's own Ctrl+C handler is put in for the test: a run started in the
    background or under nohup ignores SIGINT, and Python then leaves it so."""
    started_with = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        _interrupt_a_wait_for_a_silent_stream()
    finally:
        signal.signal(signal.SIGINT, started_with)


def _interrupt_a_wait_for_a_silent_stream():
    read_end, write_end = os.pipe()
    os.write(write_end, (EXAMPLES / "system-sample.evtx").read_bytes()[:5000])
    with open(read_end, "rb", buffering=0) as pipe:
        events = zivirozo.read(pipe)
        interrupt = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
        interrupt.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                next(events)
        finally:
            interrupt.join()
            os.close(write_end)
            events.close()


def test_ctrl_c_interrupts_a_reading_between_its_stretches(tmp_path):
    """A log read in the iterating thread, a filter leaving every event out so
    that one next() reads it all: a signal sent once the reading is a few
    stretches in is handled before the log's end (KeyboardInterrupt, counts
    not yet known), and the reader goes on where it stopped."""
    data = make_log(tmp_path / "long.evtx", 60000, 5).read_bytes()
    started_with = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        file = io.BytesIO(data)
        events = zivirozo.read(file, computer="no-such-computer")

        def interrupt_a_few_stretches_in():
            while file.tell() < len(data) // 4:
                time.sleep(0.0005)
            os.kill(os.getpid(), signal.SIGINT)

        sender = threading.Thread(target=interrupt_a_few_stretches_in)
        sender.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                next(events)
        finally:
            sender.join()
        assert events.counts is None and file.tell() < len(data)
        assert list(events) == []
        assert events.counts["read"] == 60000
    finally:
        signal.signal(signal.SIGINT, started_with)


# Takes one event of a log read from standard input and ends the program with
# the reader open, its thread still reading.
ONE_EVENT_THEN_EXIT = """
import sys, zivirozo
events = zivirozo.read(sys.stdin.buffer, all=True)
print(next(events).record)
"""


@pytest.mark.parametrize("kind", ["evtx", "evt"])
def test_a_program_ending_with_a_reader_open_on_a_pipe_ends_cleanly(tmp_path, kind):
    log = make_log(tmp_path / f"system.{kind}", 40000, 3)
    for _ in range(5):
        with subprocess.Popen(["cat", str(log)], stdout=subprocess.PIPE) as cat:
            result = python_with_package(ONE_EVENT_THEN_EXIT, stdin=cat.stdout, timeout=60)
        assert (result.returncode, result.stderr) == (0, "")
        assert result.stdout.strip().isdigit()
