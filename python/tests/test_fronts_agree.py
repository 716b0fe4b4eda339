"""The fronts give one answer for the same inputs: the tool, zivirozo.read(),
zivirozo.summary(), zivirozo.dask.render() and zivirozo-fleet each read every case of
tests/fronts/cases.json (which the page's test reads too), and each gives the
case's counts lines, problems, summary rows and outcome as the table has them.
The table holds the tool's answer: the tool is the reference the others follow.
"""

import json
import os
import re
import subprocess

import pytest

import zivirozo
import zivirozo.dask
import zivirozo.fleet
from conftest import MKLOG, ROOT, TOOL, _built

# The programs by absolute paths: each case runs in the folder of the inputs.
TOOL, MKLOG = TOOL.resolve(), MKLOG.resolve()

TABLE = json.loads((ROOT / "tests" / "fronts" / "cases.json").read_text(encoding="utf-8"))
EXIT_CODES = TABLE["outcomes"]
OUTCOMES = {code: outcome for outcome, code in EXIT_CODES.items()}
# "NAME: 200 records read (3 recovered), 29 decoded, ...": a counts line, not a problem.
COUNTS_LINE = re.compile(r"^(?P<input>.*): (?P<counts>\d+ records? read[ ,].*)$")
# The pieces of a counts line, by the names of read()'s counts; a piece the
# line leaves out is 0.
COUNTS_PIECES = {
    "read": r"^(\d+) records? read",
    "recovered": r" \((\d+) recovered\)",
    "decoded": r", (\d+) decoded,",
    "skipped": r", (\d+) skipped,",
    "unreadable": r", (\d+) unreadable",
    "filtered": r", (\d+) decoded left out by the filters",
    "duplicates": r", (\d+) duplicates? skipped",
}


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """The folder of the table's inputs, made once from its recipes. Every
    front reads them by the names the table gives, from this folder."""
    folder = tmp_path_factory.mktemp("fronts")
    env = dict(os.environ, MKLOG=str(_built(MKLOG)))
    for name, recipe in TABLE["files"]:
        subprocess.run(["bash", "-c", recipe], cwd=folder, env=env, check=True, stdout=subprocess.DEVNULL)
        assert (folder / name).is_file(), f"the recipe of {name} made no such file"
    return folder


@pytest.fixture(scope="module")
def fleet_scheduler():
    """A Dask cluster in this process, whose scheduler zivirozo-fleet is
    pointed at: the command's own code, without a cluster of processes to
    start for each case."""
    import distributed

    # Its scheduler's HTTP server, which it starts even without a dashboard,
    # on the loopback and a free port.
    with distributed.LocalCluster(n_workers=1, threads_per_worker=2, processes=False, silence_logs=50,
                                  dashboard_address="127.0.0.1:0", scheduler_kwargs={"dashboard": False}) as cluster:
        yield cluster.scheduler_address


def problem_line(problem):
    """A problem as the tool writes it (without its "zivirozo: " prefix)."""
    return ": ".join(part for part in problem if part is not None)


def counts_of(line):
    """read()'s counts from a counts line's text."""
    text = COUNTS_LINE.match(line)["counts"]
    return {key: int(found[1]) if (found := re.search(piece, text)) else 0
            for key, piece in COUNTS_PIECES.items()}


class Lines(list):
    """Problems as a front that gives text gives them: one line each."""


def split_messages(lines):
    """Lines of standard error: (counts lines, problem lines)."""
    counts = [line for line in lines if COUNTS_LINE.match(line)]
    return counts, Lines(line for line in lines if not COUNTS_LINE.match(line))


def json_rows(output):
    return [json.loads(line) for line in output.decode("utf-8").splitlines() if line]


def package_rows(rows):
    # The package's rows carry the kind of event under "kind" as well as the
    # tool's "event", by design: that copy is left out where it is one.
    return [{key: value for key, value in row.items() if key != "kind" or value != row.get("event")}
            for row in rows]


def tool_arguments(options):
    return [word for name, value in options.items() for word in (f"--{name}", value)]


def python_arguments(options):
    return {name.replace("-", "_"): value for name, value in options.items()}


# Each front's answer to a case: what it gives of outcome, counts (lines, or
# read()'s one dict), problems ([input, where, what], or Lines where the front
# gives text) and summary rows; a front leaves out what it does not give.

def the_tool(case, request):
    run = subprocess.run(
        [str(_built(TOOL)), "--summary", "--format", "json", *tool_arguments(case["options"]), *case["inputs"]],
        capture_output=True, check=False,
    )
    assert run.returncode in OUTCOMES, f"zivirozo exited {run.returncode}: {run.stderr!r}"
    # Every line of the tool's standard error starts with its name; the other
    # fronts have no program name to give.
    lines = [line.removeprefix("zivirozo: ") for line in run.stderr.decode("utf-8").splitlines()]
    counts, problems = split_messages(lines)
    # The tool says its outcome as an exit code, the others by its name.
    return dict(outcome=OUTCOMES[run.returncode], counts=counts, problems=problems, summary=json_rows(run.stdout))


def package_read(case, request):
    (source,) = case["inputs"]
    met = []
    try:
        with zivirozo.read(source, on_problem=met.append, **python_arguments(case["options"])) as reader:
            for _ in reader:
                pass
    except (zivirozo.ReadError, zivirozo.FormatError) as error:
        # read() refuses an input it cannot read at all with an exception,
        # before any event, by design: that is its "not read", and the
        # exception's message is the problem's line.
        return dict(outcome="not read", counts=None, problems=Lines([str(error)]))
    assert reader.problems == met, "the problems read() lists are those it reported"
    # read() counts its input as a whole, a bundle's members together: its
    # counts are the closing line's, or the one input's own line. It has no
    # count of inputs not read: its outcome says that.
    return dict(outcome=reader.outcome, counts=reader.counts,
                problems=[[problem.input, problem.where, problem.what] for problem in met])


def package_summary(case, request):
    rows = zivirozo.summary(case["inputs"], on_problem=lambda problem: None, **python_arguments(case["options"]))
    return dict(outcome=rows.outcome, summary=package_rows(rows),
                problems=[[problem.input, problem.where, problem.what] for problem in rows.problems])


def dask_render(case, request):
    import dask

    # Dask's synchronous scheduler, one input per task and joins of two: the
    # graph a cluster runs, without a cluster to start.
    with dask.config.set(scheduler="sync"):
        output, messages, code = zivirozo.dask.render(case["inputs"], format="json", task_mb=0, fan_in=2,
                                                      **python_arguments(case["options"]))
    assert code in OUTCOMES, f"render() gave the exit code {code}"
    counts, problems = split_messages(messages)
    return dict(outcome=OUTCOMES[code], counts=counts, problems=problems, summary=json_rows(output))


def fleet_command(case, request):
    address = request.getfixturevalue("fleet_scheduler")
    output = request.getfixturevalue("capsysbinary")
    code = zivirozo.fleet.main(["--scheduler", address, "--format", "json",
                                *tool_arguments(case["options"]), *case["inputs"]])
    out, err = output.readouterr()
    assert code in OUTCOMES, f"zivirozo-fleet exited {code}: {err!r}"
    # The command's lines start with its name, as the tool's with its own.
    lines = [line.removeprefix("zivirozo-fleet: ") for line in err.decode("utf-8").splitlines()]
    counts, problems = split_messages(lines)
    return dict(outcome=OUTCOMES[code], counts=counts, problems=problems, summary=json_rows(out))


# The fronts, and the cases each can be given: read() reads one input.
FRONTS = {
    "zivirozo": (the_tool, lambda case: True),
    "zivirozo.read()": (package_read, lambda case: len(case["inputs"]) == 1),
    "zivirozo.summary()": (package_summary, lambda case: True),
    "zivirozo.dask.render()": (dask_render, lambda case: True),
    "zivirozo-fleet": (fleet_command, lambda case: True),
}


def expected_from(case, answer):
    """The case's answer in the form the front gives it."""
    expected = dict(outcome=case["outcome"], summary=case["summary"], counts=case["counts"], problems=case["problems"])
    if "counts" in answer and not isinstance(answer["counts"], list):
        expected["counts"] = counts_of(case["counts"][-1]) if case["counts"] else None
    if isinstance(answer.get("problems"), Lines):
        expected["problems"] = [problem_line(problem) for problem in case["problems"]]
    return {piece: value for piece, value in expected.items() if piece in answer}


@pytest.mark.parametrize(
    "front, case",
    [pytest.param(front, case, id=f"{front} on {case['name']}")
     for front, (_, takes) in FRONTS.items() for case in TABLE["cases"] if takes(case)],
)
def test_the_front_gives_the_tools_answer(front, case, inputs, monkeypatch, request):
    monkeypatch.chdir(inputs)
    answer = FRONTS[front][0](case, request)
    expected = expected_from(case, answer)
    differences = [f"  {piece}: {front} gives {answer[piece]!r}\n  {' ' * len(piece)}  the table says {want!r}"
                   for piece, want in expected.items() if answer[piece] != want]
    if differences:
        pytest.fail(f"{front} on {case['name']} ({' '.join(case['inputs'])}):\n" + "\n".join(differences), pytrace=False)
