"""zivirozo.Problem carries the library's problem: its kind and effect, and its
place as numbers that say what its where-text says, as the tool prints it."""

import re

import pytest

import zivirozo
from conftest import tool_output

# The where-texts of the library, and the numbers each names.
PLACES = [
    (re.compile(r"chunk (\d+) at offset 0x([0-9A-F]+), record (\d+) at offset 0x([0-9A-F]+)"),
     lambda m, p: (p.chunk, p.record, p.offset) == (int(m[1]), int(m[3]), int(m[4], 16))),
    (re.compile(r"chunk (\d+) at offset 0x([0-9A-F]+)"),
     lambda m, p: (p.chunk, p.record, p.offset) == (int(m[1]), None, int(m[2], 16))),
    (re.compile(r"records? (\d+)(?: to \d+)?(?: at offset 0x([0-9A-F]+))?"),
     lambda m, p: p.chunk is None and p.record == int(m[1])
     and p.offset == (int(m[2], 16) if m[2] else None)),
    (re.compile(r"offset 0x([0-9A-F]+)"),
     lambda m, p: (p.chunk, p.record, p.offset) == (None, None, int(m[1], 16))),
    (re.compile(r"file header|file|end-of-file record"),
     lambda m, p: (p.chunk, p.record, p.offset) == (None, None, None)),
]


def cut(source, path, size):
    path.write_bytes(source.read_bytes()[:size])
    return path


@pytest.mark.parametrize(
    "kind, size",
    [("evtx", 0x11000 + 0x800), ("evtx", 0x1000 + 0x10000 * 3 + 0x10), ("evt", 0x7490),
     ("records", 5000)],
)
def test_the_places_numbers_are_its_text(generated, tmp_path, kind, size):
    log = cut(generated[kind], tmp_path / f"cut.{kind}", size)
    problems = []
    for _ in zivirozo.read(log, all=True, on_problem=problems.append):
        pass
    _, printed = tool_output("--all", log)
    assert [f"zivirozo: {problem}" for problem in problems] == printed
    damage = [problem for problem in problems if problem.effect == "damaged"]
    assert damage, problems
    for problem in damage:
        assert problem.kind in ("truncated", "damaged_header", "damaged_chunk", "damaged_record",
                                "read_error"), problem
        matched = next(
            (check(m, problem) for pattern, check in PLACES if (m := pattern.fullmatch(problem.where))),
            None,
        )
        assert matched, problem
        assert (problem.input, problem.member, problem.line, problem.column) == (
            str(log), None, None, None)


def test_hex_that_does_not_parse_names_its_line_and_column():
    with pytest.raises(zivirozo.FormatError, match=r"^line 2, column 3: "):
        zivirozo.decode_data("0F00\n00zz", "Halvoren")
