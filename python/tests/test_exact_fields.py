"""What an Event holds beyond the tool's JSON: the times to their 100 ns
(time_ns, time_written_ns), the level and the channel, as the log holds them."""

import calendar
import gzip
import io
import pickle
import re
import shutil
import subprocess
import time
import xml.etree.ElementTree as ElementTree

import pytest

import zivirozo
from conftest import EXAMPLES, REAL_LOGS, make_log
from test_read import patched_times
from test_streams import Trickle

# The FILETIME of 1970-01-01, in 100 ns ticks since 1601.
EPOCH_TICKS = 11644473600 * 10**7
NAMESPACE = "{http://schemas.microsoft.com/win/2004/08/events/event}"


def iso_ns(text):
    """ "2018-07-28T07:25:01.2572137Z" as nanoseconds since 1970, exactly."""
    whole, _, fraction = text.rstrip("Z").partition(".")
    seconds = calendar.timegm(time.strptime(whole, "%Y-%m-%dT%H:%M:%S"))
    return seconds * 10**9 + int((fraction + "0" * 9)[:9])


def exported(path):
    """{record: (level, channel, time_ns)} of the records evtxexport's XML holds."""
    out = subprocess.run(
        ["evtxexport", "-f", "xml", str(path)], capture_output=True, text=True, errors="replace"
    ).stdout
    found = {}
    for block in out.split("</Event>"):
        record = re.search(r"<EventRecordID>(\d+)</EventRecordID>", block)
        if record:
            level = re.search(r"<Level>(\d+)</Level>", block)
            channel = re.search(r"<Channel>([^<]*)</Channel>", block)
            created = re.search(r'<TimeCreated SystemTime="([^"]+)"', block)
            found.setdefault(
                int(record.group(1)),
                (
                    int(level.group(1)) if level else 0,
                    channel.group(1) if channel else None,
                    iso_ns(created.group(1)) if created else None,
                ),
            )
    return found


def test_level_channel_and_creation_time_of_real_logs_are_another_readers():
    """Each record's level, channel and creation time to the 100 ns, against
    libevtx's evtxexport (a record it also reads; recovered ones aside)."""
    if shutil.which("evtxexport") is None:
        pytest.skip("evtxexport (Debian's libevtx-utils, scripts/deps/tests.txt) is not installed")
    compared, channels = 0, set()
    for log in [EXAMPLES / "system-sample.evtx", *REAL_LOGS]:
        theirs = exported(log)
        ours = {}
        for event in zivirozo.read(log, all=True, on_problem=lambda problem: None):
            if not event.recovered:
                ours.setdefault(event.record, (event.level, event.channel, event.time_ns))
        for record in theirs.keys() & ours.keys():
            assert ours[record] == theirs[record], f"{log.name} record {record}"
            compared += 1
            channels.add(ours[record][1])
    assert compared > 5000 and len(channels) > 5


@pytest.fixture(scope="module")
def twins(tmp_path_factory):
    """A generated .evtx, .evt and XML export of the same events, numbered past
    32 bits; and an .evtx of many chunks with its XML export ("long ...")."""
    folder = tmp_path_factory.mktemp("twins")
    logs = {
        kind: make_log(folder / f"log.{kind}", 400, 11, first_record=2**32 + 5)
        for kind in ("evtx", "evt", "xml")
    }
    for kind in ("evtx", "xml"):
        logs["long " + kind] = make_log(folder / f"long.{kind}", 12000, 13)
    # Past the few chunks a reader reads on one thread whatever jobs asks.
    assert logs["long evtx"].stat().st_size > 16 * 65536
    return logs


def written(xml_path):
    """[(record, level, channel, time_ns)] as the XML export holds them."""
    rows = []
    for event in ElementTree.parse(xml_path).getroot():
        system = event.find(NAMESPACE + "System")
        rows.append(
            (
                int(system.findtext(NAMESPACE + "EventRecordID")),
                int(system.findtext(NAMESPACE + "Level")),
                system.findtext(NAMESPACE + "Channel"),
                iso_ns(system.find(NAMESPACE + "TimeCreated").get("SystemTime")),
            )
        )
    return rows


def gzipped(path):
    """The log as the one member of a gzip bundle beside it."""
    bundle = path.with_name(path.name + ".gz")
    bundle.write_bytes(gzip.compress(path.read_bytes()))
    return bundle


def opened(kind):
    """How `read()` is handed the log: the reading in the caller's thread
    (a path, a file object that seeks), or on a thread of its own."""
    return {
        "path": lambda path: (path, {}),
        "seekable": lambda path: (io.BytesIO(path.read_bytes()), {}),
        "stream": lambda path: (Trickle(path.read_bytes(), 1 << 16), {}),
        "jobs": lambda path: (path, {"jobs": 2}),
        # One thread is all a small file is worth.
        "default jobs": lambda path: (path, {"jobs": 0}),
        "bundle": lambda path: (gzipped(path), {}),
    }[kind]


@pytest.mark.parametrize("way", ["path", "seekable", "stream", "jobs", "default jobs", "bundle"])
@pytest.mark.parametrize(
    "kind, export", [("evtx", "xml"), ("xml", "xml"), ("long evtx", "long xml")]
)
def test_a_generated_log_gives_the_level_channel_and_times_it_was_written_with(
    twins, kind, export, way
):
    """Read in the caller's thread or on threads of its own (a stream, a
    bundle, chunks on several threads), each record has what its export says."""
    expected = written(twins[export])
    assert {level for _, level, _, _ in expected} >= {2, 4}
    assert {channel for _, _, channel, _ in expected} == {"System"}
    source, options = opened(way)(twins[kind])
    events = list(zivirozo.read(source, all=True, **options))
    assert [(e.record, e.level, e.channel, e.time_ns) for e in events] == expected
    assert all(event.time_ns == event.time_seconds * 10**9 for event in events)


def test_an_evt_log_has_no_level_nor_channel_and_its_times_are_whole_seconds(twins):
    events = list(zivirozo.read(twins["evt"], all=True))
    assert [(e.level, e.channel) for e in events] == [(0, None)] * 400
    assert [e.time_ns for e in events] == [ns for *_, ns in written(twins["xml"])]
    assert all(e.time_written_ns == e.time_written_seconds * 10**9 for e in events)


# Written times (FILETIME) from the first to the last an .evtx can hold: at
# 1601, before 1970 with ticks, past 2106 (32 bits of seconds), past 2262
# (64 bits of nanoseconds), at 30828.
FILETIMES = [
    0,
    EPOCH_TICKS - 2208988800 * 10**7 + 1234567,
    EPOCH_TICKS + 2**32 * 10**7 + 5000001,
    EPOCH_TICKS + 9300000000 * 10**7 + 9999999,
    2**63 - 1,
]


def test_exact_times_hold_from_1601_to_30828_and_pickle(tmp_path):
    log = make_log(tmp_path / "numbered.evtx", 20, 3, first_record=2**40)
    log = patched_times(log, tmp_path / "times.evtx", FILETIMES)
    events = list(zivirozo.read(log, all=True))[: len(FILETIMES)]
    assert [event.time_written_ns for event in events] == [
        (filetime - EPOCH_TICKS) * 100 for filetime in FILETIMES
    ]
    # The datetime and the seconds stay as they were: to the second, None past 9999.
    assert [event.time_written_seconds for event in events] == [
        (filetime - EPOCH_TICKS) // 10**7 for filetime in FILETIMES
    ]
    assert [event.time_written is None for event in events] == [False] * 4 + [True]
    assert events[1].time_written.microsecond == 0
    assert [event.record for event in events] == list(range(2**40, 2**40 + len(FILETIMES)))
    copies = pickle.loads(pickle.dumps(events))
    assert [(c.time_written_ns, c.time_ns, c.level, c.channel, c.record) for c in copies] == [
        (e.time_written_ns, e.time_ns, e.level, e.channel, e.record) for e in events
    ]


def test_a_recovered_record_names_no_channel(tmp_path):
    """A chunk of another log past this one's end: its records are recovered."""
    log = make_log(tmp_path / "log.evtx", 60, 3).read_bytes()
    other = make_log(tmp_path / "other.evtx", 60, 4, first_record=1000).read_bytes()
    grown = tmp_path / "grown.evtx"
    grown.write_bytes(log + other[4096 : 4096 + 65536])
    events = list(zivirozo.read(grown, all=True, on_problem=lambda problem: None))
    assert {event.channel for event in events if not event.recovered} == {"System"}
    recovered = [event for event in events if event.recovered]
    assert recovered and all(event.channel is None and event.level for event in recovered)
