"""Memory stays flat: a log of some 300 MB is iterated in a small, fixed peak,
from a path and from a file object; ten thousand readers opened, read, left
and refused leave no memory and no thread behind. Each check runs in a fresh
interpreter, so that only the reading counts."""

import pytest

from conftest import EXAMPLES, make_log, python_with_package

PEAK = """
import sys, zivirozo
source = sys.argv[1] if sys.argv[2] == "path" else open(sys.argv[1], "rb")
events = zivirozo.read(source, all=True)
for index, event in enumerate(events):
    event.time, event.strings, event.data, event.text
    if index % 1000 == 0:
        event.as_json()
status = dict(line.split(":", 1) for line in open("/proc/self/status"))
print(events.counts["read"], int(status["VmHWM"].split()[0]))
"""


@pytest.fixture(scope="module")
def log_300mb(tmp_path_factory):
    return make_log(tmp_path_factory.mktemp("large") / "large.evtx", 950000, 2)


@pytest.mark.parametrize("route", ["path", "file object"])
def test_peak_memory_over_a_300_mb_log_stays_under_64_mb(log_300mb, route):
    assert log_300mb.stat().st_size > 300 * 10**6
    result = python_with_package(PEAK, log_300mb, route.split()[0])
    assert result.returncode == 0, result.stderr
    records, peak_kib = map(int, result.stdout.split())
    assert records == 950000
    assert peak_kib < 64 * 1024, f"peak resident memory {peak_kib} KiB"


OPENS = """
import io, os, sys, zivirozo
log = sys.argv[1]
data = open(log, "rb").read()

def once(index):
    if index % 100 == 99:  # refused
        try:
            zivirozo.read(io.BytesIO(b"no log " * 10))
        except zivirozo.FormatError:
            return
        raise AssertionError("not refused")
    if index % 4 == 0:  # read to the end
        assert sum(1 for _ in zivirozo.read(log, all=True)) == 200
    elif index % 4 == 1:  # closed after one event
        events = zivirozo.read(io.BytesIO(data))
        next(events).as_json()
        events.close()
    else:  # left after one event
        next(zivirozo.read(log)).as_json()

def resident():
    status = dict(line.split(":", 1) for line in open("/proc/self/status"))
    return int(status["VmRSS"].split()[0])

for index in range(1000):
    once(index)
before = resident()
for index in range(10000):
    once(index)
print(resident() - before, len(os.listdir("/proc/self/task")))
"""


def test_ten_thousand_readers_leave_nothing_behind():
    result = python_with_package(OPENS, EXAMPLES / "system-sample.evtx")
    assert result.returncode == 0, result.stderr
    growth_kib, threads = map(int, result.stdout.split())
    assert growth_kib < 1024, f"resident memory grew by {growth_kib} KiB"
    assert threads == 1, "every reading thread has ended"
