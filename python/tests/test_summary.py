"""zivirozo.summary() gives what `zivirozo --summary --format json` prints: per
input and over all inputs when there are several, under the same options."""

import io

import pytest

import zivirozo
from conftest import EXAMPLES, tool_json, tool_outcome, tool_output

CASES = [
    ({}, []),
    ({"adapter": "raidport0", "family": "HALVOREN"}, ["--adapter", "raidport0", "--family", "halvoren"]),
    ({"since": "2024-03-01T10:00", "until": "2024-03-01 16:00"}, ["--since", "2024-03-01T10:00", "--until", "2024-03-01T16:00"]),
    ({"aliases": {"disk": "Tessvik"}}, ["--alias", "disk=Tessvik"]),
    # The generated .evt and .evtx hold the same events: counted once unless kept.
    ({"keep_duplicates": True}, ["--keep-duplicates"]),
]


@pytest.mark.parametrize("options, arguments", CASES, ids=[" ".join(a) or "plain" for _, a in CASES])
@pytest.mark.parametrize("inputs", [["evtx"], ["evt", "records", "evtx"]], ids=["one", "three"])
def test_summary_is_the_tools(generated, inputs, options, arguments):
    paths = [generated[kind] for kind in inputs]
    expected = list(tool_json("--summary", *arguments, *paths))
    assert zivirozo.summary(paths if len(paths) > 1 else paths[0], **options) == expected
    scopes = {(row["summary_of"], row["scope"]) for row in expected}
    if len(paths) == 1:
        assert scopes == {(str(paths[0]), "all")}
    else:
        # The .evtx holds the .evt's events again: no rows of its own unless kept.
        shown = paths if options.get("keep_duplicates") else paths[:2]
        assert scopes == {(str(path), "input") for path in shown} | {("(all inputs)", "all")}


def test_summary_of_a_file_object_and_a_path(generated):
    log = generated["evt"]
    rows = zivirozo.summary([io.BytesIO(log.read_bytes()), EXAMPLES / "system-sample.evtx"])
    expected = list(tool_json("--summary", log, EXAMPLES / "system-sample.evtx"))
    for row in expected:
        if row["summary_of"] == str(log):
            row["summary_of"] = "(stream)"
    assert rows == expected


# Inputs the tool reports as not read, and goes on: (name, contents or None).
NOT_READ = {
    "missing": ("missing.evtx", None),
    "empty": ("empty.evtx", b""),
    "foreign": ("notes.txt", b"some notes, not a log"),
    "a document": ("report.evtx", b"%PDF-1.7\n" + bytes(600)),
}


@pytest.mark.parametrize(
    "bad", [["missing"], ["empty", "foreign"], ["missing", "empty", "foreign", "a document"]],
    ids=" ".join,
)
@pytest.mark.parametrize("with_log", [True, False], ids=["with a log", "alone"])
def test_inputs_not_read_are_problems_of_their_own_as_the_tools(generated, tmp_path, bad, with_log):
    paths = []
    for name, contents in (NOT_READ[kind] for kind in bad):
        paths.append(tmp_path / name)
        if contents is not None:
            paths[-1].write_bytes(contents)
    if with_log:
        paths[1:1] = [generated["evt"], EXAMPLES / "system-sample.evtx"]
    met = []
    rows = zivirozo.summary(paths, on_problem=met.append)
    expected, problems = tool_output("--summary", *paths)
    assert rows == list(expected)
    assert [f"zivirozo: {problem}" for problem in met] == problems == [
        f"zivirozo: {problem}" for problem in rows.problems
    ]
    assert len(met) == len(bad)
    assert rows.outcome == tool_outcome("--summary", *paths) == "not read"
    assert bool(rows) == with_log


def test_a_file_object_that_holds_no_log_is_a_problem_of_its_own(generated, tmp_path):
    rows = zivirozo.summary([io.BytesIO(b""), generated["evt"]], on_problem=lambda problem: None)
    assert rows.problems == [
        zivirozo.Problem("empty", "(stream)", None, "empty file", effect="not read")
    ]
    assert rows.outcome == "not read"
    (tmp_path / "empty.evtx").write_bytes(b"")
    assert rows == list(tool_json("--summary", tmp_path / "empty.evtx", generated["evt"]))
