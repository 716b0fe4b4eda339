"""zivirozo.read() gives what the tool prints: each event's as_json() is the
tool's JSON line for it, its attributes say the same, under the same options,
with the same counts."""

import datetime
import json
import struct
import threading
import zlib
from collections import Counter

import numpy
import pytest

import zivirozo
from conftest import EXAMPLES, REAL_LOGS, make_log, run_tool, tool_json, tool_lines, tool_outcome, tool_output

UTC = datetime.timezone.utc
LOGS = [EXAMPLES / "system-sample.evtx", EXAMPLES / "system-sample.evt", *REAL_LOGS]


def json_time(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=UTC)


@pytest.mark.parametrize("all", [False, True], ids=["decoded", "all"])
@pytest.mark.parametrize("log", LOGS, ids=lambda path: path.name)
def test_events_of_sample_and_real_logs_are_the_tools_json_lines(log, all):
    expected, problems = tool_output(*(["--all"] if all else []), log)
    met = []
    events = zivirozo.read(log, all=all, on_problem=met.append)
    lines = [event.as_json() for event in events]
    assert lines == tool_lines(*(["--all"] if all else []), log)
    assert [json.loads(line) for line in lines] == expected
    assert [f"zivirozo: {problem}" for problem in met] == problems
    assert events.problems == met
    if all:
        assert expected, "every log here holds records"


@pytest.mark.parametrize("all", [False, True], ids=["decoded", "all"])
@pytest.mark.parametrize("kind", ["evtx", "evt", "records"])
def test_events_of_generated_logs_are_the_tools_json_lines(generated, kind, all):
    log = generated[kind]
    expected = tool_json(*(["--all"] if all else []), log)
    events = zivirozo.read(log, all=all)
    assert [json.loads(event.as_json()) for event in events] == expected
    assert events.format == kind
    assert sum(line["decoded"] for line in expected) > 100


@pytest.mark.parametrize("kind", ["evtx", "evt", "xml"])
def test_a_log_of_many_stretches_gives_the_tools_json_lines(tmp_path, kind):
    """The reading goes a few MiB of the file at a time: what lies across the
    stretches' ends is read once, in order."""
    log = make_log(tmp_path / f"long.{kind}", 60000, 9)
    assert log.stat().st_size > 3 * (4 << 20)
    assert [event.as_json() for event in zivirozo.read(log, all=True)] == tool_lines("--all", log)


@pytest.mark.parametrize("name", ["numbered.evtx", "numbered.xml"])
def test_a_record_identifier_past_32_bits_is_kept_whole(tmp_path, name):
    first = 2**32 + 10
    log = make_log(tmp_path / name, 300, 7, first_record=first)
    events = list(zivirozo.read(log, all=True))
    assert [event.record for event in events] == list(range(first, first + 300))
    assert [event.as_json() for event in events] == tool_lines("--all", log)


@pytest.mark.parametrize("kind", ["evtx", "evt", "records"])
def test_attributes_say_what_the_json_says(generated, kind):
    events = list(zivirozo.read(generated[kind], all=True))
    assert any(not event.decoded for event in events) and any(event.decoded for event in events)
    for event in events:
        line = json.loads(event.as_json())
        assert event.file == line["file"] == str(generated[kind])
        assert event.record == line["record"]
        assert event.recovered is line["recovered"]
        assert event.time == json_time(line["time"]) and event.time.tzinfo == UTC
        assert event.time_written == json_time(line["time_written"])
        assert event.time_seconds == int(event.time.timestamp())
        assert (event.source, event.computer) == (line["source"], line["computer"])
        assert event.event_id == line["event_id"]
        assert list(event.strings) == line["strings"]
        assert event.data.hex() == line["data"]
        assert event.decoded is line["decoded"]
        assert event.text == line.get("text")
        assert event.event_code == line.get("event_code")
        assert event.event_parameter == line.get("event_parameter")
        if event.decoded:
            assert event.family == event.source
            assert event.adapter == (event.strings[0] if len(event.strings) == 1 else None)
            assert event.text_crlf().replace("\r\n", "\n") == event.text
            assert "\r\n" in event.text_crlf() and "\r" not in event.text
        else:
            assert event.family is event.adapter is event.kind is event.text is None


@pytest.mark.parametrize("kind", ["evtx", "evt", "records"])
def test_adapters_and_kinds_count_up_to_the_tools_summary(generated, kind):
    """The adapter and kind of each event, and its time, are what the summary counts."""
    log = generated[kind]
    tally = Counter()
    seen = {}
    for event in zivirozo.read(log):
        key = (event.family, event.adapter, event.kind)
        tally[key] += 1
        first, last = seen.get(key, (event.time, event.time))
        seen[key] = (min(first, event.time), max(last, event.time))
    rows = tool_json("--summary", log)
    assert tally == {(row["family"], row["adapter"], row["event"]): row["count"] for row in rows}
    for row in rows:
        key = (row["family"], row["adapter"], row["event"])
        assert seen[key] == (json_time(row["first_seen"]), json_time(row["last_seen"]))
    assert (None in {adapter for _, adapter, _ in tally}) == (kind == "records")
    # The package's summary rows are the tool's.
    assert zivirozo.summary(log) == rows


# Options as read() takes them, and the same as the tool's command line.
OPTION_CASES = [
    ({"family": "tessvik"}, ["--family", "tessvik"]),
    ({"adapter": "raidPORT1"}, ["--adapter", "raidPORT1"]),
    ({"adapter": "*PORT0", "computer": "srv-*"}, ["--adapter", "*PORT0", "--computer", "srv-*"]),
    ({"adapter": "\\device\\raidport2"}, ["--adapter", "\\device\\raidport2"]),
    (
        {"since": datetime.datetime(2024, 3, 1, 12, 0, 30, 999999, tzinfo=UTC)},
        ["--since", "2024-03-01T12:00:30"],
    ),
    (
        {
            "since": "2024-03-01T09:00",
            "until": datetime.datetime(
                2024, 3, 1, 14, 30, tzinfo=datetime.timezone(datetime.timedelta(hours=2))
            ),
        },
        ["--since", "2024-03-01T09:00", "--until", "2024-03-01T12:30:00Z"],
    ),
    # A day as until is the whole day.
    ({"since": "2024-03-01", "until": "2024-03-01"}, ["--since", "2024-03-01", "--until", "2024-03-01"]),
    (
        {"since": datetime.date(2024, 3, 1), "until": datetime.date(2024, 3, 1)},
        ["--since", "2024-03-01", "--until", "2024-03-01"],
    ),
    # numpy's times are UTC, their fractions dropped; until a day or a minute
    # takes all of it (the logs have events at 10:02:26 and 12:29:23).
    (
        {"since": numpy.datetime64("2024-03-01T10:02:26.900"), "until": numpy.datetime64("2024-03-01T12:29")},
        ["--since", "2024-03-01T10:02:26", "--until", "2024-03-01T12:29"],
    ),
    (
        {"since": numpy.datetime64("2024-03-01T09:00:30", "ns"), "until": numpy.datetime64("2024-03-01")},
        ["--since", "2024-03-01T09:00:30", "--until", "2024-03-01"],
    ),
    ({"aliases": {"DISK": "tessvik"}}, ["--alias", "DISK=tessvik"]),
    (
        {"aliases": [("disk", "Halvoren")], "family": "halvoren", "all": True},
        ["--alias", "disk=Halvoren", "--family", "halvoren", "--all"],
    ),
    ({"since": "2024-03-01T10:00:00+01:00", "all": True}, ["--since", "2024-03-01T09:00Z", "--all"]),
]


@pytest.mark.parametrize("kind", ["evtx", "evt"])
@pytest.mark.parametrize(
    "options, arguments", OPTION_CASES, ids=[" ".join(args) for _, args in OPTION_CASES]
)
def test_options_choose_what_the_tools_options_choose(generated, kind, options, arguments):
    log = generated[kind]
    expected = tool_lines(*arguments, log)
    events = zivirozo.read(log, **options)
    assert [event.as_json() for event in events] == expected
    plain = [event.as_json() for event in zivirozo.read(log, all=options.get("all", False))]
    assert expected and expected != plain, "the case must change what is read"
    if "aliases" in options:
        assert any(event.decoded_as for event in zivirozo.read(log, **options))


@pytest.mark.parametrize("jobs", [1, 0, 3])
@pytest.mark.parametrize("options, arguments", [({}, []), ({"family": "halvoren"}, ["--family", "halvoren"])])
def test_counts_are_the_tools(generated, jobs, options, arguments):
    log = generated["evtx"]
    _, _, err = run_tool("--format", "json", *arguments, log)
    events = zivirozo.read(log, jobs=jobs, **options)
    assert events.counts is None, "counts come once the input is read"
    decoded = sum(1 for _ in events)
    counts = events.counts
    line = (
        f"zivirozo: {log}: {counts['read']} records read, {counts['decoded']} decoded, "
        f"{counts['skipped']} skipped, {counts['unreadable']} unreadable"
    )
    if options:
        line += f", {counts['filtered']} decoded left out by the filters"
    assert err.splitlines()[-1] == line
    assert decoded == counts["decoded"] - counts["filtered"]


def patched_times(source, path, times):
    """A copy of an .evtx log whose first records were written at `times`
    (FILETIME), its chunk's checksums made right again."""
    log = bytearray(source.read_bytes())
    chunk, record = 4096, 4096 + 512
    for time in times:
        assert log[record : record + 4] == b"**\0\0"
        struct.pack_into("<Q", log, record + 16, time)
        record += struct.unpack_from("<I", log, record + 4)[0]
    free = struct.unpack_from("<I", log, chunk + 0x30)[0]
    struct.pack_into("<I", log, chunk + 0x34, zlib.crc32(log[chunk + 512 : chunk + free]))
    header = log[chunk : chunk + 0x78] + log[chunk + 0x80 : chunk + 512]
    struct.pack_into("<I", log, chunk + 0x7C, zlib.crc32(header))
    path.write_bytes(log)
    return path


def test_times_before_1970_and_past_9999(tmp_path):
    """Times are signed seconds: an .evtx time of zero is 1601; a time past
    the years datetime holds is None, its seconds still there."""
    filetime_1900 = (11644473600 - 2208988800) * 10**7
    log = patched_times(
        EXAMPLES / "system-sample.evtx", tmp_path / "times.evtx", [0, filetime_1900, 2**63]
    )
    events = list(zivirozo.read(log, all=True))
    assert [event.as_json() for event in events] == tool_lines("--all", log)
    first, second, third = events[:3]
    assert first.time_written == datetime.datetime(1601, 1, 1, tzinfo=UTC)
    assert first.time_written_seconds == -11644473600
    assert second.time_written == datetime.datetime(1900, 1, 1, tzinfo=UTC)
    assert third.time_written is None
    assert third.time_written_seconds == 2**63 // 10**7 - 11644473600
    assert first.time.year == 2024


# Written times at the edges of months, leap days and years, and the last
# second datetime holds.
CALENDAR_EDGES = [
    datetime.datetime(1601, 1, 1, 0, 0, 1, tzinfo=UTC),
    datetime.datetime(1700, 3, 1, tzinfo=UTC),  # 1700 has no 29 February
    datetime.datetime(1969, 12, 31, 23, 59, 59, tzinfo=UTC),
    datetime.datetime(2000, 2, 29, 12, 34, 56, tzinfo=UTC),
    datetime.datetime(2024, 12, 31, 23, 59, 59, tzinfo=UTC),
    datetime.datetime(2100, 2, 28, 23, 0, tzinfo=UTC),
    datetime.datetime(9999, 12, 31, 23, 59, 59, tzinfo=UTC),
]


def test_datetimes_fall_on_the_right_day_and_second(tmp_path):
    """The datetime is made from the seconds by the calendar: each edge comes
    back as written, with the tool's time in as_json()."""
    start = datetime.datetime(1601, 1, 1, tzinfo=UTC)
    filetimes = [(when - start) // datetime.timedelta(microseconds=1) * 10 for when in CALENDAR_EDGES]
    log = patched_times(EXAMPLES / "system-sample.evtx", tmp_path / "edges.evtx", filetimes)
    events = list(zivirozo.read(log, all=True))[: len(CALENDAR_EDGES)]
    assert [event.time_written for event in events] == CALENDAR_EDGES
    assert all(event.time_written.tzinfo is UTC for event in events)
    assert [event.as_json() for event in events] == tool_lines("--all", log)[: len(CALENDAR_EDGES)]


def test_reading_is_the_same_on_threads_at_once(generated):
    """Threads reading logs at once (the GIL let go while each reads) get what
    each gets alone."""
    logs = [generated["evtx"], generated["evt"], generated["records"], generated["evtx"]]
    alone = [[event.as_json() for event in zivirozo.read(log, all=True)] for log in logs]
    together = [None] * len(logs)

    def read(index):
        together[index] = [event.as_json() for event in zivirozo.read(logs[index], all=True)]

    threads = [threading.Thread(target=read, args=(index,)) for index in range(len(logs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert together == alone


@pytest.mark.parametrize(
    "options, error",
    [
        ({"family": "other"}, ValueError),
        ({"aliases": {"disk": "scsi"}}, ValueError),
        ({"aliases": [("disk", "Halvoren"), ("DISK", "Tessvik")]}, ValueError),
        ({"since": datetime.datetime(2024, 3, 1)}, ValueError),
        ({"until": numpy.datetime64("NaT")}, ValueError),
        ({"until": "yesterday"}, ValueError),
        ({"since": "2024-03-02", "until": "2024-03-01"}, ValueError),
        ({"since": 1709280000}, TypeError),
        ({"jobs": -1}, ValueError),
    ],
)
def test_options_the_tool_would_refuse_are_refused(options, error):
    with pytest.raises(error):
        zivirozo.read(EXAMPLES / "system-sample.evtx", **options)


def test_a_naive_datetime_is_refused_saying_why():
    with pytest.raises(ValueError, match="until is a naive datetime .*names no time zone.*timezone.utc"):
        zivirozo.summary(EXAMPLES / "system-sample.evtx", until=datetime.datetime(2024, 3, 1, 12))


def test_a_missing_file_raises_read_error_naming_it(tmp_path):
    missing = tmp_path / "missing.evtx"
    with pytest.raises(zivirozo.ReadError) as raised:
        zivirozo.read(missing)
    assert raised.value.errno == 2 and raised.value.filename == str(missing)
    with pytest.raises(zivirozo.ReadError):
        zivirozo.read(tmp_path)  # a folder


def test_the_outcome_is_the_tools_exit_code(generated, tmp_path):
    """"complete" for a log read whole (those not closed cleanly among the
    real ones), "damaged" when records were lost, as the tool's 0 and 3."""
    cut = tmp_path / "cut.evtx"
    cut.write_bytes(generated["evtx"].read_bytes()[:-30000])
    outcomes = {}
    for log in [*REAL_LOGS, cut]:
        events = zivirozo.read(log, on_problem=lambda problem: None)
        assert events.outcome is None, "the outcome comes once the input is read"
        for _ in events:
            pass
        outcomes[log.name] = events.outcome
        assert events.outcome == tool_outcome(log), log.name
        assert zivirozo.summary(log, on_problem=lambda problem: None).outcome == events.outcome
    assert outcomes["cut.evtx"] == "damaged"
    assert outcomes["sysmon.evtx"] == "complete"
    rows = zivirozo.summary([generated["evt"], cut], on_problem=lambda problem: None)
    assert rows.outcome == "damaged" and rows.problems and isinstance(rows, list)
