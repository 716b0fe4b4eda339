"""Bundles (gzip, zip, tar) read as the tool reads them: each member an input
named after the bundle, from a path or a file object."""

import gzip
import io
import json
import os
import subprocess
import tarfile
import zipfile
from pathlib import Path

import pytest

import zivirozo
from conftest import tool_json, tool_lines, tool_outcome, tool_output


def tar_gz(path, members):
    with tarfile.open(path, "w:gz") as bundle:
        for name, source in members:
            bundle.add(source, arcname=name)
    return path


def zip_file(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as bundle:
        for name, source in members:
            bundle.write(source, arcname=name)
    return path


def gzip_file(path, source):
    path.write_bytes(gzip.compress(source.read_bytes()))
    return path


@pytest.fixture
def bundles(generated, tmp_path):
    return {
        "tar.gz": tar_gz(tmp_path / "case.tar.gz", [("logs/system.evt", generated["evt"]), ("records.bin", generated["records"])]),
        "zip": zip_file(tmp_path / "case.zip", [("system.evtx", generated["evtx"]), ("records.bin", generated["records"])]),
        "gz": gzip_file(tmp_path / "system.evtx.gz", generated["evtx"]),
    }


@pytest.mark.parametrize("kind", ["tar.gz", "zip", "gz"])
def test_a_bundle_gives_the_events_and_summary_the_tool_gives(bundles, kind):
    bundle = bundles[kind]
    reader = zivirozo.read(bundle)
    events = [event.as_json() for event in reader]
    assert events == tool_lines(bundle)
    assert len(events) > 100
    assert reader.format == "bundle"
    assert {json.loads(event)["file"].split(":", 1)[0] for event in events} == {str(bundle)}
    assert zivirozo.summary(bundle) == list(tool_json("--summary", bundle))


def test_a_bundle_read_from_a_file_object_is_read_as_a_stream(bundles):
    data = bundles["tar.gz"].read_bytes()
    events = [json.loads(event.as_json()) for event in zivirozo.read(io.BytesIO(data), name="case.tar.gz")]
    expected = tool_json(bundles["tar.gz"])
    for event in expected:
        event["file"] = event["file"].replace(str(bundles["tar.gz"]), "case.tar.gz")
    assert events == expected


def test_a_bundle_is_refused_with_what_is_missing_where_libarchive_cannot_be_loaded(bundles, generated, tmp_path):
    # libarchive is loaded at the first bundle: here the loader finds a file
    # of its name that is no library first. Plain logs are read as ever.
    folder = tmp_path / "no-archive"
    folder.mkdir()
    (folder / "libarchive.so.13").write_bytes(b"not a library")
    code = """
import sys, zivirozo
bundle, log = sys.argv[1:]
problems = []
print(len(list(zivirozo.read(bundle, on_problem=problems.append))), len(problems))
print(problems[0].kind, problems[0].what)
print(len(list(zivirozo.read(log))))
"""
    package = Path(zivirozo.__file__).parents[1]
    result = subprocess.run(
        ["/usr/bin/python3", "-c", code, str(bundles["zip"]), str(generated["evtx"])],
        capture_output=True,
        text=True,
        timeout=60,
        env=dict(os.environ, PYTHONPATH=str(package), LD_LIBRARY_PATH=str(folder)),
    )
    assert result.returncode == 0, result.stderr
    counts, problem, events = result.stdout.splitlines()
    assert counts == "0 1"
    assert problem.startswith(f"bundle_not_read cannot open the bundle: libarchive.so.13, which opens bundles, "
                              f"cannot be loaded ({folder}/libarchive.so.13: ")
    assert problem.endswith("install Debian's libarchive13, or unpack the bundle and give its logs")
    assert int(events) == len(list(zivirozo.read(generated["evtx"]))) > 100


@pytest.mark.parametrize(
    "contents, kind, outcome",
    [
        # An empty zip gives no member: not read, as the tool answers it.
        (b"PK\x05\x06" + bytes(18), "bundle_not_read", "not read"),
        # A gzip file cut inside its header gives no member either.
        (gzip.compress(b"x" * 4096)[:12], "bundle_not_read", "not read"),
    ],
)
def test_a_bundle_that_gives_no_member_is_not_read_as_the_tool_says(tmp_path, contents, kind, outcome):
    bundle = tmp_path / "nothing.zip"
    bundle.write_bytes(contents)
    problems = []
    reader = zivirozo.read(bundle, on_problem=problems.append)
    assert list(reader) == []
    assert reader.outcome == outcome == tool_outcome(bundle)
    assert [problem.kind for problem in problems] == [kind]
    assert problems[0].effect == "not read" and problems[0].member is None
    _, tool_problems = tool_output(bundle)
    assert [f"zivirozo: {problem}" for problem in problems] == tool_problems
    rows = zivirozo.summary(bundle, on_problem=lambda problem: None)
    assert (rows.outcome, rows.problems) == (outcome, problems)


def test_a_members_problems_name_the_member(generated, tmp_path):
    cut = tmp_path / "cut.evtx"
    cut.write_bytes(generated["evtx"].read_bytes()[: 0x11000 + 0x800])
    bundle = tar_gz(tmp_path / "case.tar.gz", [("logs/cut.evtx", cut)])
    problems = []
    for _ in zivirozo.read(bundle, on_problem=problems.append):
        pass
    damage = [problem for problem in problems if problem.effect == "damaged"]
    assert damage, problems
    assert {(problem.input, problem.member) for problem in damage} == {
        (f"{bundle}:logs/cut.evtx", "logs/cut.evtx")
    }
    assert (damage[0].kind, damage[0].chunk, damage[0].offset) == ("truncated", 1, 0x11000)
