"""read(after_record=) goes on after a record, as a follower of a growing log
does; duplicates= says where a decoded event read before is looked for."""

import pickle

import pytest

import zivirozo
from conftest import make_log

PAST_32_BITS = 2**32 + 5


@pytest.mark.parametrize("name, first", [("grown.evtx", PAST_32_BITS), ("grown.evt", 1)])
def test_a_log_is_read_on_after_the_record_given(tmp_path, name, first):
    path = make_log(tmp_path / name, 2500, 4, first_record=first)
    with zivirozo.read(path, all=True) as whole:
        records = [event.record for event in whole]
        whole_counts = whole.counts
    assert records[0] == first and len(records) == 2500
    for passed in (1, 1500, 2499):
        with zivirozo.read(path, all=True, after_record=records[passed - 1]) as on:
            assert [event.record for event in on] == records[passed:]
            assert on.counts["read"] == whole_counts["read"] - passed
            assert on.counts["decoded"] + on.counts["skipped"] == on.counts["read"]


def test_a_record_id_is_checked_by_the_table(generated):
    with pytest.raises(ValueError, match="after_record: not a record id: -1"):
        zivirozo.read(generated["evtx"], after_record=-1)
    with pytest.raises(TypeError, match="after_record is an int, not str"):
        zivirozo.read(generated["evtx"], after_record="12")


def test_each_duplicates_policy_over_one_log_given_twice(generated):
    pytest.importorskip("pandas")
    paths = [generated["evt"], generated["evt"]]
    rows = {policy: len(zivirozo.to_pandas(paths, duplicates=policy))
            for policy in (None, "across", "within", "Off")}
    once = len(zivirozo.to_pandas(generated["evt"]))
    assert once > 0
    assert rows == {None: once, "across": once, "within": 2 * once, "Off": 2 * once}
    with pytest.raises(ValueError, match="duplicates: sideways not in"):
        zivirozo.to_pandas(paths, duplicates="sideways")


def test_the_options_go_to_a_worker_whole():
    options = zivirozo._zivirozo.run_options({"duplicates": "within", "after_record": 2**40})
    again = pickle.loads(pickle.dumps(options))
    assert (again.duplicates, again.after_record) == (1, 2**40)
