"""An Event pickles: the copy is the same event in every attribute, in this
process and across a process pool."""

import concurrent.futures
import multiprocessing
import pickle

import pytest

import zivirozo
from conftest import EXAMPLES, REAL_LOGS, make_log, tool_lines

PUBLIC = [name for name in dir(zivirozo.Event) if not name.startswith("_")]


def attributes(event):
    """Every public attribute of the event (the methods' results), and its repr."""
    values = {}
    for name in PUBLIC:
        value = getattr(event, name)
        values[name] = value() if callable(value) else value
    values["repr"] = repr(event)
    return values


@pytest.fixture(scope="module")
def events(generated, tmp_path_factory):
    """Events of each kind: decoded or not, by an alias, without an adapter,
    with a user's SID, recovered after the end of a log."""
    folder = tmp_path_factory.mktemp("pickle")
    # A chunk of another log past the end of this one: its records are recovered.
    log = make_log(folder / "log.evtx", 60, 3).read_bytes()
    other = make_log(folder / "other.evtx", 60, 4, first_record=1000).read_bytes()
    grown = folder / "grown.evtx"
    grown.write_bytes(log + other[4096 : 4096 + 65536])
    taken = []
    for source in [generated["evtx"], generated["evt"], generated["records"], grown, *REAL_LOGS]:
        taken += zivirozo.read(source, all=True, aliases={"disk": "Tessvik"}, on_problem=lambda p: None)
    return taken


def test_the_events_here_hold_every_kind_of_value(events):
    assert any(event.recovered for event in events)
    assert any(event.decoded_as for event in events)
    assert any(event.user_sid for event in events)
    assert any(event.decoded and event.adapter is None for event in events)
    assert any(event.decoded and event.adapter for event in events)
    assert any(not event.decoded for event in events)


def test_a_pickled_event_is_the_same_event(events):
    copies = pickle.loads(pickle.dumps(events))
    assert [attributes(copy) for copy in copies] == [attributes(event) for event in events]


@pytest.mark.parametrize(
    "state",
    [(), (2,) + (0,) * 18, (3,) + (0,) * 22, ("not", "an", "event")],
    ids=["empty", "another version's size", "a later version", "short"],
)
def test_a_state_that_is_no_pickled_event_is_refused(state):
    event = zivirozo.Event.__new__(zivirozo.Event)
    with pytest.raises(ValueError, match="not a pickled zivirozo.Event"):
        event.__setstate__(state)


def test_a_pickle_of_the_first_layout_loads_without_ticks_level_or_channel(events):
    """Events pickled before the layout held the times' ticks, the level and
    the channel: the first 19 items, version 1."""
    event = next(e for e in events if e.channel and e.level and e.time_ns % 10**9)
    old = zivirozo.Event.__new__(zivirozo.Event)
    old.__setstate__((1,) + event.__getstate__()[1:19])
    assert (old.level, old.channel, old.time_ns) == (0, None, event.time_seconds * 10**9)
    assert old.as_json() == event.as_json()


def described(events):
    """Run in a worker: what the events it was sent say, and the events back."""
    return [event.as_json() for event in events], events


@pytest.mark.timeout(120)
def test_events_go_to_a_process_pool_and_come_back(events):
    sent = events[:2000]
    spawn = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=spawn) as pool:
        said, back = pool.submit(described, sent).result(timeout=90)
    assert said == [event.as_json() for event in sent]
    assert [attributes(event) for event in back] == [attributes(event) for event in sent]


@pytest.mark.timeout(300)
def test_an_event_kept_past_many_stretches_gives_what_it_gave_when_read(tmp_path):
    """An Event is an index into the stretch of the file read with it: kept
    while the reading goes on through later stretches, it still gives every
    attribute it gave when it was handed out (its pickle, taken then), and
    the tool's object at its place."""
    log = make_log(tmp_path / "long.evtx", 45000, 6)
    assert log.stat().st_size > 3 * 4 * 2**20  # some stretches of the reading's
    kept = {}
    for index, event in enumerate(zivirozo.read(log, all=True)):
        if index % 2999 == 0:
            kept[index] = (event, pickle.dumps(event))
    expected = tool_lines("--all", log)
    assert len(kept) > 10
    for index, (event, taken_then) in kept.items():
        assert attributes(event) == attributes(pickle.loads(taken_then)), index
        assert event.as_json() == expected[index], index
