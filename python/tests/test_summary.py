"""zivirozo.summary() gives what `zivirozo --summary --format json` prints: per
input and over all inputs when there are several, under the same options."""

import io

import pytest

import zivirozo
from conftest import EXAMPLES, summary_rows, tool_json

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
    expected = summary_rows(tool_json("--summary", *arguments, *paths))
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
    expected = summary_rows(tool_json("--summary", log, EXAMPLES / "system-sample.evtx"))
    for row in expected:
        if row["summary_of"] == str(log):
            row["summary_of"] = "(stream)"
    assert rows == expected


def test_an_input_that_cannot_be_read_is_raised_before_the_others_are_read(generated, tmp_path):
    class Counted(io.BytesIO):
        taken = 0

        def readinto(self, buffer):
            got = super().readinto(buffer)
            self.taken += got
            return got

    (tmp_path / "notes.txt").write_bytes(b"some notes, not a log")
    first = Counted(generated["evtx"].read_bytes())
    with pytest.raises(zivirozo.FormatError, match="notes.txt: offset 0x0: not an event log"):
        zivirozo.summary([first, tmp_path / "notes.txt"])
    assert first.taken <= 64, "only the first bytes, which tell the format"
    with pytest.raises(zivirozo.ReadError):
        zivirozo.summary([generated["evtx"], tmp_path / "missing.evtx"])
