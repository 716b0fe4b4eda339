"""to_pandas() gives one row per event with the documented dtypes and the
events' values; a group-by per adapter and kind counts what the tool's summary
counts."""

import datetime
import json

import pandas

import zivirozo
from conftest import EXAMPLES, tool_json, tool_outcome
from test_read import patched_times

# The documented columns, in the order of the tool's JSON members.
DTYPES = {
    "adapter": "category",
    "computer": "category",
    "data": "object",
    "decoded": "bool",
    "decoded_as": "category",
    "event_code": "Int64",
    "event_code_hex": "category",
    "event_id": "int64",
    "event_parameter": "Int64",
    "family": "category",
    "file": "category",
    "kind": "category",
    "record": "int64",
    "recovered": "bool",
    "source": "category",
    "strings": "object",
    "text": "object",
    "time": "datetime64[ns, UTC]",
    "time_written": "datetime64[ns, UTC]",
}


def json_values(frame):
    """The frame's rows as the tool's JSON objects hold them, the members an
    event lacks or holds null left out."""
    rows = []
    for row in frame.to_dict("records"):
        values = {}
        for column, value in row.items():
            if value is None or value is pandas.NaT or (not isinstance(value, (tuple, bytes)) and pandas.isna(value)):
                continue
            if isinstance(value, pandas.Timestamp):
                value = value.strftime("%Y-%m-%dT%H:%M:%SZ")
            elif isinstance(value, bytes):
                value = value.hex()
            elif isinstance(value, tuple):
                value = list(value)
            elif hasattr(value, "item"):
                value = value.item()
            values[column] = value
        rows.append(values)
    return rows


def without_nulls(objects):
    return [{name: value for name, value in obj.items() if value is not None} for obj in objects]


def test_the_columns_are_the_tools_json_members_with_their_values(generated):
    """Made in C++ from the field table, the columns hold what the tool's
    JSON lines hold, for every record and with an alias; summary rows have
    the tool's members in its order."""
    aliases = {"Service Control Manager": "Tessvik"}
    for log in (generated["evtx"], generated["records"]):
        frame = zivirozo.to_pandas(log, all=True, aliases=aliases)
        expected = tool_json("--all", "--alias", "Service Control Manager=Tessvik", log)
        assert list(frame.columns) == list(zivirozo.EVENT_COLUMNS) == list(DTYPES)
        assert {column: str(dtype) for column, dtype in frame.dtypes.items()} == DTYPES
        assert json_values(frame) == without_nulls(expected)
        assert frame["decoded_as"].notna().any() and not frame["decoded"].all()
        # as_json() has the members in the tool's order too.
        events = zivirozo.read(log, all=True, aliases=aliases)
        assert [list(json.loads(event.as_json())) for event in events] == [list(obj) for obj in expected]
        rows = zivirozo.summary(log)
        assert rows and all(list(row) == list(zivirozo.SUMMARY_FIELDS) for row in rows)
        assert rows == tool_json("--summary", log)


def test_rows_are_the_events_with_their_dtypes(generated):
    logs = [generated["evtx"], generated["records"]]
    frame = zivirozo.to_pandas(logs, all=True)
    events = [event for log in logs for event in zivirozo.read(log, all=True)]
    assert {column: str(dtype) for column, dtype in frame.dtypes.items()} == DTYPES
    assert len(frame) == len(events)
    for row, event in zip(frame.itertuples(index=False), events):
        assert row.file == event.file and row.record == event.record
        assert row.time.to_pydatetime() == event.time
        assert row.strings == event.strings and row.data == event.data
        assert row.text == event.text
        assert (row.adapter, row.kind) == (event.adapter, event.kind) or (
            event.adapter is None and pandas.isna(row.adapter)
        )
        code = row.event_code
        assert code == event.event_code if event.event_code is not None else pandas.isna(code)


def test_a_group_by_adapter_and_kind_counts_what_the_summary_counts(generated):
    log = generated["evt"]
    frame = zivirozo.to_pandas(log)
    counts = frame.groupby(["family", "adapter", "kind"], observed=True).size()
    expected = {
        (row["family"], row["adapter"], row["event"]): row["count"]
        for row in tool_json("--summary", log)
    }
    assert counts.to_dict() == expected


def test_times_outside_pandas_years_are_missing_and_the_problems_are_kept(tmp_path):
    log = patched_times(EXAMPLES / "system-sample.evtx", tmp_path / "times.evtx", [0, 10**17])
    problems = []
    frame = zivirozo.to_pandas(log, all=True, on_problem=problems.append)
    assert pandas.isna(frame.time_written[0])
    assert frame.time_written[1] == pandas.Timestamp(
        datetime.datetime(1601, 1, 1, tzinfo=datetime.timezone.utc)
        + datetime.timedelta(seconds=10**10)
    )
    assert frame.attrs["problems"] == problems


def test_an_empty_result_keeps_the_columns_and_dtypes():
    frame = zivirozo.to_pandas(EXAMPLES / "system-sample.evt", adapter="no such adapter")
    assert len(frame) == 0
    assert {column: str(dtype) for column, dtype in frame.dtypes.items()} == DTYPES


def test_a_log_given_twice_gives_its_events_once_unless_duplicates_are_kept(generated):
    once = zivirozo.to_pandas(generated["evtx"])
    both = zivirozo.to_pandas([generated["evt"], generated["evtx"]])
    assert len(once) > 100
    columns = ["record", "time", "source", "computer", "adapter", "kind", "text"]
    assert both[columns].equals(once[columns])
    assert set(both["file"]) == {str(generated["evt"])}
    kept = zivirozo.to_pandas([generated["evt"], generated["evtx"]], keep_duplicates=True)
    assert len(kept) == 2 * len(once)


def test_a_source_that_cannot_be_read_is_a_problem_of_its_own_and_the_others_are_read(generated, tmp_path):
    missing = tmp_path / "missing.evtx"
    empty = tmp_path / "empty.evtx"
    empty.write_bytes(b"")
    problems = []
    frame = zivirozo.to_pandas([missing, generated["evt"], empty], on_problem=problems.append)
    alone = zivirozo.to_pandas(generated["evt"])
    assert len(frame) == len(alone) > 100
    assert [(problem.kind, problem.input, problem.effect) for problem in problems] == [
        ("cannot_open", str(missing), "not read"),
        ("empty", str(empty), "not read"),
    ]
    assert frame.attrs["problems"] == problems
    assert frame.attrs["outcome"] == "not read" == tool_outcome(missing, generated["evt"], empty)
    assert alone.attrs["outcome"] == "complete"
