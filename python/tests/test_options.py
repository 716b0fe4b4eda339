"""The keyword arguments and zivirozo-fleet's arguments go through the log
library's option table, as the tool's command line does: a value the tool
refuses is refused by each, in the tool's words, with the option spelled as
that front spells it."""

import datetime
import os
import subprocess
import sys

import pytest

import zivirozo
import zivirozo.dask
from conftest import EXAMPLES, run_tool

LOG = EXAMPLES / "system-sample.evtx"
UTC = datetime.timezone.utc

# (the tool's arguments, the same as keyword arguments)
REFUSED = [
    (["--alias", "disk=scsi"], {"aliases": {"disk": "scsi"}}),
    (["--alias", "=Tessvik"], {"aliases": [("", "Tessvik")]}),
    (["--alias", "disk=Halvoren", "--alias", "DISK=tessvik"],
     {"aliases": [("disk", "Halvoren"), ("DISK", "tessvik")]}),
    (["--since", "2024-03-02", "--until", "2024-03-01T23:59"],
     {"since": "2024-03-02", "until": "2024-03-01T23:59"}),
    (["--since", "2024-03-02", "--until", "2024-03-01T12:00:00Z"],
     {"since": datetime.date(2024, 3, 2), "until": datetime.datetime(2024, 3, 1, 13, tzinfo=datetime.timezone(datetime.timedelta(hours=1)))}),
    (["--until", "yesterday"], {"until": "yesterday"}),
    (["--family", "other"], {"family": "other"}),
    (["--jobs", "300"], {"jobs": 300}),
]


def tool_refusal(args):
    code, _, err = run_tool(*args, LOG, check=False)
    assert code == 2, err
    return err.splitlines()[0].removeprefix("zivirozo: ")


def as_keywords(message):
    """The tool's message with its options spelled as keyword arguments."""
    for row in zivirozo._zivirozo.option_table():
        if row["keyword"]:
            message = message.replace(row["name"], row["keyword"])
    return message


@pytest.mark.parametrize("args, keywords", REFUSED, ids=[" ".join(args) for args, _ in REFUSED])
def test_keyword_arguments_are_refused_in_the_tools_words(args, keywords):
    expected = as_keywords(tool_refusal(args))
    calls = [
        lambda: zivirozo.read(LOG, **keywords),
        lambda: zivirozo.summary(LOG, **keywords),
        lambda: zivirozo.dask.summary(str(LOG), **keywords),
    ]
    if list(keywords) == ["aliases"]:
        calls.append(lambda: zivirozo.decode_data("00", "disk", **keywords))
        calls.append(lambda: zivirozo.JsonFilter(**keywords))
    for call in calls:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == expected


FLEET_REFUSED = [args for args, _ in REFUSED if "--jobs" not in args]


@pytest.mark.parametrize("args", FLEET_REFUSED, ids=[" ".join(args) for args in FLEET_REFUSED])
def test_fleet_arguments_are_refused_in_the_tools_words(args):
    done = subprocess.run(
        [sys.executable, "-m", "zivirozo.fleet", *args, str(LOG)],
        capture_output=True, timeout=120,
        env=dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(zivirozo.__file__))),
    )
    assert done.returncode == 2
    assert done.stderr.decode().splitlines()[-1] == f"zivirozo-fleet: error: {tool_refusal(args)}"


def test_the_options_taken_are_the_tools():
    options = zivirozo._options(aliases={"HalvorenFC": "halvoren"}, since="2024-03-01T09:00:00+01:00",
                                until=datetime.date(2024, 3, 1), family="TESSVIK", jobs=0)
    assert options.aliases == [("HalvorenFC", "Halvoren")]
    assert (options.since, options.until) == (1709280000, 1709337599)
    assert options.family == "Tessvik" and options.filters
    assert options.jobs == 0  # one per core
    assert zivirozo._options().jobs == 1 and not zivirozo._options().filters
    fleet = zivirozo._zivirozo.run_options({"--alias": ["a=b=Tessvik"], "--until": "2024-03-01T08:00"},
                                           "command line")
    assert fleet.aliases == [("a=b", "Tessvik")] and fleet.until == 1709280059
