"""Shared fixtures: the developer build's tool and log writers, the logs they
write, and the tool's output to compare the package with.

The build is ZIVIROZO_BUILD_DIR (default: build/dev of this source tree);
PYTHONPATH must lead to the package under test (the build's python/ folder,
an installed dist-packages folder).
"""

import faulthandler
import json
import os
import re
import subprocess
from pathlib import Path

import pytest

import zivirozo

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("ZIVIROZO_BUILD_DIR", ROOT / "build" / "dev"))
TOOL = BUILD / "tools" / "zivirozo" / "zivirozo"
MKLOG = BUILD / "tools" / "logwriter" / "zivirozo-mklog"
MKRECORDS = BUILD / "tests" / "web" / "zivirozo-mkrecords"
EXAMPLES = ROOT / "examples"
# The tool's counts line: "zivirozo: NAME: 200 records read (3 recovered), 29 decoded, ...".
COUNTS = re.compile(r"zivirozo: .*: \d+ records? read[ ,]")
REAL_LOGS = sorted((ROOT / "tests" / "data" / "evtx").glob("*.evtx"))


def _built(program):
    if not program.is_file():
        pytest.fail(f"{program} is not built: build {BUILD} first (scripts/build.sh dev)")
    return program


@pytest.fixture(autouse=True)
def hang_guard(request):
    """Each test's time limit (pyproject.toml) fails it by its name. Where that
    cannot act (a reader waiting on the GIL holds up Python's own handler), the
    run ends a minute later with every thread's traceback, rather than
    stalling the stage."""
    marker = request.node.get_closest_marker("timeout")
    limit = marker.args[0] if marker and marker.args else request.config.getini("timeout")
    faulthandler.dump_traceback_later(float(limit or 300) + 60, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


def run_tool(*args, stdin=None, check=True):
    """The tool's run: (exit code, standard output, standard error)."""
    result = subprocess.run(
        [str(_built(TOOL)), *map(str, args)],
        input=stdin,
        capture_output=True,
        check=False,
    )
    if check and result.returncode != 0:
        raise AssertionError(f"zivirozo {args} exited {result.returncode}: {result.stderr!r}")
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def tool_output(*args):
    """`zivirozo --format json ARGS`: its JSON Lines as objects, and the lines
    of standard error but the counts (the problems and notes). Exit codes 1
    (an input not read) and 3 (a damaged input) are among the tool's answers."""
    code, out, err = run_tool("--format", "json", *args, check=False)
    assert code in (0, 1, 3), f"zivirozo {args} exited {code}: {err}"
    problems = [line for line in err.splitlines() if not COUNTS.match(line)]
    return [json.loads(line) for line in out.splitlines()], problems


def tool_outcome(*args):
    """What the tool's exit code says of reading ARGS, in the package's words:
    "complete" (0), "damaged" (3) or "not read" (1)."""
    code, _, err = run_tool("--quiet", "--format", "json", *args, check=False)
    assert code in (0, 1, 3), f"zivirozo {args} exited {code}: {err}"
    return {0: "complete", 1: "not read", 3: "damaged"}[code]


def tool_json(*args):
    """The JSON Lines of `zivirozo --format json ARGS`, as objects."""
    return tool_output(*args)[0]


def tool_lines(*args):
    """The JSON Lines of `zivirozo --format json ARGS`, as the str of each
    line without its line end (what Event.as_json() gives)."""
    code, out, err = run_tool("--format", "json", *args, check=False)
    assert code in (0, 1, 3), f"zivirozo {args} exited {code}: {err}"
    return out.decode("utf-8").splitlines()


def make_log(path, records, seed, first_record=1):
    """A System log written by zivirozo-mklog (its format by the name's extension),
    its records numbered from `first_record`."""
    subprocess.run(
        [str(_built(MKLOG)), "-n", str(records), "-s", str(seed),
         "--first-record", str(first_record), str(path)],
        check=True,
    )
    return path


def make_records(path, records, seed):
    """A file of ANSI event log records written by zivirozo-mkrecords."""
    subprocess.run([str(_built(MKRECORDS)), str(records), str(seed), str(path)], check=True)
    return path


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """Generated logs of each format: {"evtx": path, "evt": path, "records": path}."""
    folder = tmp_path_factory.mktemp("generated")
    return {
        "evtx": make_log(folder / "system.evtx", 3000, 7),
        "evt": make_log(folder / "system.evt", 3000, 7),
        "records": make_records(folder / "records.bin", 2000, 5),
    }


def python_with_package(code, *args, **kwargs):
    """Runs `code` in a fresh Debian python3 that imports the package under test."""
    return subprocess.run(
        ["/usr/bin/python3", "-c", code, *map(str, args)],
        capture_output=True,
        text=True,
        env=dict(os.environ, PYTHONPATH=str(Path(zivirozo.__file__).parents[1])),
        **kwargs,
    )
