"""zivirozo: decodes the adapter controller errors in Windows event logs.

The Halvoren and Tessvik Fibre Channel adapter drivers write controller errors
to the Windows event log; zivirozo reads .evtx and .evt logs, files of ANSI
event log records and XML event exports, and decodes each adapter event into the text the zivirozo
tool prints. The reading and decoding run in C++ without the GIL, so threads
reading different logs run in parallel.

    import zivirozo
    for event in zivirozo.read("System.evtx"):
        print(event.record, event.time, event.adapter, event.kind)

read()       the events of one log, as a stream (a path, a binary file object or bytes)
summary()    the overview per adapter, family and kind, as ``zivirozo --summary``
to_pandas()  the events of one or more logs as a pandas DataFrame
decode()     one ANSI event log record (EVENTLOGRECORD) to the library's text
decode_data() one event's data section, in hex or as bytes, as ``--data``
filter_json() JSON Lines events from log shippers, the adapter events annotated,
             as ``zivirozo --filter``

Problems inside a log (a damaged chunk, a cut record) do not stop the reading:
they go to the ``on_problem`` callback when one is given, otherwise each
unreadable part is issued as a ProblemWarning; the reader's ``problems`` lists
them all, and its ``outcome`` (as summary()'s) says "damaged" when something
was lost, "complete" when nothing was (a log not closed cleanly included). To
read(), an input that cannot be opened raises ReadError, one that is no event
log FormatError, both before any event: the three answers of the tool's exit
codes 0, 3 and 1. summary() and to_pandas() report such an input as a
problem of its own and read any others, as the tool does: their outcome is
then "not read", as a reader's is for a bundle that gave no member. Each
problem is a zivirozo.Problem: its kind, its effect on the answer, and its
place as the tool prints it and as numbers.
"""

import atexit as _atexit
import datetime as _datetime
import functools as _functools
import inspect as _inspect
import io as _io
import json as _json
import os as _os
import sys as _sys
import weakref as _weakref

from . import _zivirozo
from ._types import Error, FormatError, Problem, ProblemWarning, ReadError
from ._zivirozo import Event, Reader

__all__ = [
    "Error",
    "Event",
    "FormatError",
    "Problem",
    "ProblemWarning",
    "JsonFilter",
    "ReadError",
    "Reader",
    "Summary",
    "decode",
    "decode_data",
    "filter_json",
    "read",
    "summary",
    "to_pandas",
    "EVENT_COLUMNS",
    "SUMMARY_FIELDS",
]

__version__ = _zivirozo.__version__

_EPOCH = _datetime.datetime(1970, 1, 1, tzinfo=_datetime.timezone.utc)

# The keyword arguments of a run, as the log library's option table has them
# (the tool's --alias is "aliases" here), in its order.
_RUN_KEYWORDS = tuple(
    row["keyword"] for row in _zivirozo.option_table() if "keywords" in row["fronts"]
)
# Their defaults: a flag is off, a run reads on one thread, the rest is not given.
_KEYWORD_DEFAULTS = {"flag": False, "count": 1}
_KEYWORD_KINDS = {row["keyword"]: row["kind"] for row in _zivirozo.option_table() if row["keyword"]}


def _run_keywords(*, leave_out=(), **defaults):
    """Gives a function written with ``**options`` the run's keyword arguments
    of the option table (less ``leave_out``, with ``defaults`` of its own)
    before its own keyword-only ones: its signature, help() and the TypeError
    for an unknown keyword are those of the function written out."""

    def decorate(function):
        signature = _inspect.signature(function)
        own = [p for p in signature.parameters.values() if p.kind is not p.VAR_KEYWORD]
        first = [p for p in own if p.kind is not p.KEYWORD_ONLY]
        table = [
            _inspect.Parameter(
                name,
                _inspect.Parameter.KEYWORD_ONLY,
                default=defaults.get(name, _KEYWORD_DEFAULTS.get(_KEYWORD_KINDS[name])),
            )
            for name in _RUN_KEYWORDS
            if name not in leave_out
        ]
        made = signature.replace(
            parameters=first + table + [p for p in own if p.kind is p.KEYWORD_ONLY]
        )

        @_functools.wraps(function)
        def with_keywords(*args, **kwargs):
            try:
                bound = made.bind(*args, **kwargs)
            except TypeError as error:
                raise TypeError(f"{function.__name__}() {error}") from None
            bound.apply_defaults()
            return function(**bound.arguments)

        with_keywords.__signature__ = made
        return with_keywords

    return decorate


@_run_keywords()
def read(source, *, name=None, on_problem=None, **options):
    """Reads one event log and returns an iterator of its events (zivirozo.Reader).

    source     a path (str, os.PathLike), a readable binary file object (a
               file, io.BytesIO, a socket's or a pipe's file, an fsspec file),
               read front to back as a stream, never whole in memory, or a
               log's contents (bytes, bytearray, memoryview), read as a file's
               bytes are and named "(bytes)" unless name is given. The
               format (.evtx, .evt, ANSI records) is told by content; a bundle
               (gzip, zip, tar) gives the events of each of its members, whose
               file is "bundle.zip:path/in/bundle.evtx"
    all        also yield the records the library does not decode (decoded False)
    aliases    {source name: "Halvoren" or "Tessvik"}: decode the records of that
               source as if logged under that family
    since, until  only events generated at or after, at or before this time: an
               aware datetime (a naive one is a ValueError: it names no time
               zone); a date, a day in UTC (until takes all of it); a
               numpy.datetime64, taken as UTC as numpy's times are timezone-
               less (until a day or a minute takes all of it); or ISO 8601 text
               as the tool takes it (UTC unless an offset is given; until a
               day or a minute takes all of it); fractions of a second are
               dropped; since after until is a ValueError
    adapter    only events of this adapter: its whole name ("\\Device\\RaidPort1")
               or, with no backslash, the name's last part ("RaidPort1"); ASCII
               letters in any case, "*" and "?" as wildcards ("RaidPort*")
    computer   only events of this computer: its whole name, or, with no dot,
               the name up to its first dot; matched as adapter is
    family     only events of this family ("halvoren" or "tessvik", any case)
    keep_duplicates  also yield a decoded event that the log holds twice (left
               out by default, and counted in counts["duplicates"])
    duplicates where a decoded event read before is looked for: "across" the
               inputs (the default), "within" each input (forgotten at its
               end, so that memory does not grow with the inputs), or "off"
    after_record  read on after the record of this id: the records up to it
               are read past, in no count; to follow a growing log, reopen it
               with the last record_id read
    jobs       threads that read an .evtx file's chunks (0: one per core, but
               no more than one for each 2 MiB of the file)
    name       the input's name in events and problems (default: the path as
               given, the file object's name, or "(bytes)")
    on_problem called with each zivirozo.Problem as it is met; without it,
               unreadable parts are issued as ProblemWarning

    Raises ReadError when the input cannot be opened or read, FormatError when it
    is empty or no event log, at once. The reading runs without the GIL, a
    stretch of the file at a time in the iterating thread; a bundle, a file
    object that cannot seek and an .evtx file whose chunks jobs reads on
    several threads are read on a thread of their own, a bounded number of
    events ahead. A file object's own exception during the reading is raised as
    ReadError (its cause) after the events read before it.
    """
    file, path, shown = _input(source, name)
    reader = Reader(file, path, shown, _options(**options), on_problem)
    _open_readers.add(reader)
    return reader


# Readers still open when the program ends. Their reading threads are stopped
# before the interpreter shuts down: a thread that reads a file object would
# otherwise call into an interpreter that is being torn down.
_open_readers = _weakref.WeakSet()


@_atexit.register
def _close_open_readers():
    for reader in list(_open_readers):
        reader.close()


@_run_keywords(leave_out=("all",))
def summary(sources, *, on_problem=None, **options):
    """What ``zivirozo --summary --format json`` prints for the sources, as a list of dicts.

    sources is one source (as read() takes) or a list of them. For each computer,
    each adapter of each family, each kind of event, the members of the tool's
    JSON rows (zivirozo.SUMMARY_FIELDS): summary_of (the input, or "(all
    inputs)"), scope ("input" or "all"), computer, family, adapter (None when
    the event names none), event (the kind of event, as Event.kind names it),
    count, first_seen and last_seen (ISO 8601 UTC text, as the tool prints
    them). With several sources,
    each input's rows come first, then those over all inputs. The options are
    read()'s. The list is a zivirozo.Summary: its ``outcome`` and ``problems``
    tell what the reading met. An input that cannot be opened, is empty or is
    no event log is, as for the tool, a problem of that input (of the effect
    "not read", in the tool's words), and the others are read; the outcome is then "not
    read", the tool's exit code 1. A file object's own exception is raised as
    ReadError (its cause) once all are read.
    """
    items = [sources] if _is_one_source(sources) else list(sources)
    inputs = [_input(source, None) for source in items]
    lines, outcome, problems = _zivirozo.summary(inputs, _options(**options), on_problem)
    return Summary([_json.loads(line) for line in lines], outcome, problems)


class Summary(list):
    """The rows summary() returns, a list of dicts, with what the reading met:
    ``outcome`` is "complete" when nothing of the inputs was lost, "damaged"
    when some records or chunks could not be read, "not read" when some input
    could not be read at all (the tool's exit codes 0, 3 and 1); ``problems``
    lists them. A row is the tool's JSON row: the kind of event is its "event"."""

    def __init__(self, rows, outcome, problems):
        super().__init__(rows)
        self.outcome = outcome
        self.problems = problems


def decode(record, *, crlf=False):
    """Decodes one ANSI event log record (EVENTLOGRECORD, as ReadEventLogA returns it).

    record is a bytes-like object; nothing past the record's own Length is read.
    Returns the library's text as a str, with "\\n" line ends (the library's
    CRLF with crlf=True), or None when the record is not for the library (not a
    controller error of the Halvoren or Tessvik source).
    """
    return _zivirozo.decode(record, crlf)


def decode_data(data, source, strings=(), event_id=0xC004000B, *, aliases=None, crlf=False):
    """Decodes one event's data section, as ``zivirozo --data`` does.

    data       hex text (bytes run together or spaced, Event Viewer's byte or word
               view) or a bytes-like object
    source     the event's source name ("Halvoren", "Tessvik", or one in aliases)
    strings    the insertion strings (a str is one string)
    event_id   the event ID with its qualifiers
    Returns the library's text (as decode() does), or None when the library does
    not take the event. Hex that does not parse, or has no digits, raises
    FormatError naming the line and column.
    """
    if isinstance(strings, str):
        strings = (strings,)
    strings = list(strings)
    for text in strings:
        if not isinstance(text, str):
            raise TypeError(f"insertion strings are str, not {type(text).__name__}")
    if not isinstance(source, str):
        raise TypeError(f"source is a str, not {type(source).__name__}")
    if not isinstance(event_id, int) or not 0 <= event_id <= 0xFFFFFFFF:
        raise ValueError(f"event_id is a 32-bit number, not {event_id!r}")
    return _zivirozo.decode_data(data, source, strings, event_id, _options(aliases=aliases), crlf)


class JsonFilter:
    """The adapter events among JSON events, one line at a time, as ``zivirozo --filter``.

    fields   where the event's fields are: {"source": "winlog.provider_name", ...},
             dotted paths, for the names source, event-id, qualifiers, data,
             strings, record, computer, time, xml; those not given are where ECS
             documents (Winlogbeat, Elastic Agent) keep them
    aliases  {source: "Halvoren" or "Tessvik"}: another source decoded as a family

    filter(line) returns the line (str or bytes, as given, without its line end)
    as it came, or, for an adapter event, with ,"zivirozo":{...} put before its
    closing brace: family, adapter, kind, event code and parameter, and the text,
    as the tool's JSON Lines give them. ``lines``, ``decoded`` and ``malformed``
    count what it was given.
    """

    def __init__(self, fields=None, *, aliases=None):
        pairs = []
        names = _zivirozo.json_field_names()
        for name, path in (fields or {}).items():
            if name not in names:
                raise ValueError(f"a field is one of {', '.join(names)}, not {name!r}")
            if not isinstance(path, str):
                raise TypeError(f"the path of field {name!r} is a str, not {type(path).__name__}")
            pairs.append((name, path))
        self._filter = _zivirozo.JsonFilter(pairs, _options(aliases=aliases))

    def filter(self, line):
        """The line (str or bytes) with the adapter event it holds annotated, as
        ``zivirozo --filter`` writes it; any other line as it came."""
        if isinstance(line, str):
            out = self._filter.filter(line.encode("utf-8", "surrogateescape"))
            return out.decode("utf-8", "surrogateescape")
        if isinstance(line, (bytes, bytearray, memoryview)):
            return self._filter.filter(bytes(line))
        raise TypeError(f"a line is str or bytes, not {type(line).__name__}")

    @property
    def lines(self):
        """How many lines were filtered."""
        return self._filter.lines

    @property
    def decoded(self):
        """How many of them held an adapter event the library decoded."""
        return self._filter.decoded

    @property
    def malformed(self):
        """How many of them were not JSON objects."""
        return self._filter.malformed


def filter_json(lines, fields=None, *, aliases=None):
    """Yields each of ``lines`` (str or bytes, as a file object gives them) as
    ``zivirozo --filter`` writes it: as it came, or with the decode added for an
    adapter event; a line keeps its line end. See JsonFilter for the arguments.
    """
    json_filter = JsonFilter(fields, aliases=aliases)
    for line in lines:
        newline = "\n" if isinstance(line, str) else b"\n"
        if line.endswith(newline):
            yield json_filter.filter(line[:-1]) + newline
        else:
            yield json_filter.filter(line)


# The DataFrame's columns, pandas' and Dask's alike: the members of the tool's
# JSON events (the log library's field table), in their order, and each one's dtype.
EVENT_COLUMNS = dict(_zivirozo.event_fields())
# The members of a summary row, in their order.
SUMMARY_FIELDS = tuple(_zivirozo.summary_fields())


@_run_keywords()
def to_pandas(sources, *, on_problem=None, **options):
    """The events of one or more logs as a pandas DataFrame (needs pandas).

    sources and options as for read() (several sources give one frame, told apart
    by "file"). One row per event, one column per member of the tool's JSON
    events, in their order (EVENT_COLUMNS): adapter, computer, decoded_as,
    event_code_hex, family, file, kind and source as categories; event_id and
    record as int64; decoded and recovered as bool; time and time_written as
    datetime64[ns, UTC] (NaT outside the years pandas holds, 1677 to 2262: an
    .evtx time of zero is 1601); event_code and event_parameter as nullable
    Int64; strings (tuples), data (bytes) and text (str or None) as objects. A
    member an event lacks (adapter, family, kind and text of a record not
    decoded) is missing. The columns are made in C++ without an Event for
    each row. The sources are read as the tool reads them, in one run: a
    decoded event read before in an earlier source is left out (unless
    keep_duplicates), and a source that cannot be opened, is empty or is no
    event log is a problem of its own, not an exception. The problems met are
    in the frame's attrs["problems"], and attrs["outcome"] is "not read" when
    some source could not be read at all, "damaged" when some records could
    not be, "complete" otherwise (the tool's exit codes 1, 3 and 0).
    """
    import pandas

    items = [sources] if _is_one_source(sources) else list(sources)
    # One run over every source, as the tool's: a log given twice gives its
    # events once, and a source that cannot be read is a problem of its own.
    inputs = [_input(source, None) for source in items]
    columns = _zivirozo.EventColumns()
    problems, outcome = _zivirozo.read_columns(inputs, _options(**options), on_problem, columns)
    frame = _frame(columns.take(), pandas)
    frame.attrs["problems"] = problems
    frame.attrs["outcome"] = outcome
    return frame


def _frame(columns, pandas):
    """The DataFrame of EventColumns.take()'s parts: {name: (dtype, parts...)}."""
    import numpy

    data = {}
    for name, (dtype, *parts) in columns.items():
        if dtype == "category":
            codes, categories = parts
            try:
                data[name] = pandas.Categorical.from_codes(codes, categories)
            except ValueError:
                # Two byte strings that are not UTF-8 can make the same str.
                texts = numpy.array(categories + [None], dtype=object)
                data[name] = pandas.Categorical(texts[codes])
        elif dtype == "Int64":
            values, missing = parts
            data[name] = pandas.arrays.IntegerArray(values, missing)
        elif dtype.startswith("datetime64"):
            data[name] = pandas.Series(parts[0].view("datetime64[ns]")).dt.tz_localize("UTC")
        elif dtype == "object":
            data[name] = pandas.Series(parts[0], dtype=object)
        else:
            data[name] = parts[0]
    return pandas.DataFrame(data, copy=False)


# A log's contents given whole: read as a file object's bytes are.
_CONTENTS = (bytes, bytearray, memoryview)


def _is_one_source(source):
    return isinstance(source, (str, _os.PathLike, *_CONTENTS)) or hasattr(source, "read")


def _input(source, name):
    """(file object or None, path as bytes or None, name as UTF-8 bytes)."""
    if isinstance(source, _CONTENTS):
        shown = name if name is not None else "(bytes)"
        return _io.BytesIO(source), None, shown.encode("utf-8", "surrogateescape")
    if isinstance(source, (str, _os.PathLike)):
        path = _os.fspath(source)
        shown = name if name is not None else _os.fsdecode(path)
        path = _os.fsencode(path)
        # The log library reads standard input for "-"; here it is a file's name.
        if path == b"-":
            path = b"./-"
        return None, path, shown.encode("utf-8", "surrogateescape")
    if isinstance(source, _io.TextIOBase):
        raise TypeError("the log is read as bytes: open it in binary mode ('rb')")
    if not (hasattr(source, "readinto") or hasattr(source, "read")):
        raise TypeError(
            "a log to read is a path or a binary file object, not " + type(source).__name__
        )
    if name is None:
        name = getattr(source, "name", None)
        if isinstance(name, bytes):
            name = _os.fsdecode(name)
        if not isinstance(name, str):
            name = "(stream)"
    return source, None, name.encode("utf-8", "surrogateescape")


# The units of a numpy.datetime64 that name a span: "until" takes all of it.
_NUMPY_SPANS = ("Y", "M", "W", "D", "h", "m")


def _second_text(moment):
    return (
        f"{moment.year:04d}-{moment.month:02d}-{moment.day:02d}"
        f"T{moment.hour:02d}:{moment.minute:02d}:{moment.second:02d}Z"
    )


def _time_text(value, what, end=False):
    """A since (end: until) value as the ISO 8601 text the option table takes:
    text as given; a datetime, a date or a numpy.datetime64 as the second
    (or, for a date, the day) it names, in UTC."""
    if isinstance(value, str):
        return value
    if isinstance(value, _datetime.datetime):
        if value.tzinfo is None or value.utcoffset() is None:
            raise ValueError(
                f"{what} is a naive datetime ({value}): it names no time zone, so the moment"
                " it means is unknown; give it tzinfo, e.g. datetime.timezone.utc"
            )
        return _second_text(value.astimezone(_datetime.timezone.utc))
    if isinstance(value, _datetime.date):
        # A day in UTC: since from its start, until to its end.
        return f"{value.year:04d}-{value.month:02d}-{value.day:02d}"
    # numpy is imported by whoever made a datetime64: only looked up here.
    numpy = _sys.modules.get("numpy")
    if numpy is not None and isinstance(value, numpy.datetime64):
        if numpy.isnat(value):
            raise ValueError(f"{what} is NaT, no time")
        unit, _ = numpy.datetime_data(value.dtype)
        if end and unit in _NUMPY_SPANS:
            next_span = value.astype(f"datetime64[{unit}]") + numpy.timedelta64(1, unit)
            seconds = int(next_span.astype("datetime64[s]").astype("int64")) - 1
        else:
            seconds = int(value.astype("datetime64[s]").astype("int64"))
        try:
            moment = _EPOCH + _datetime.timedelta(seconds=seconds)
        except OverflowError:
            raise ValueError(f"{what} ({value}) is outside the years 1 to 9999") from None
        return _second_text(moment)
    raise TypeError(
        f"{what} is an aware datetime, a date, a numpy.datetime64 or ISO 8601 text,"
        f" not {type(value).__name__}"
    )


def _options(**given):
    """The run's options (a zivirozo._zivirozo.RunOptions) from the keyword
    arguments, checked by the log library's option table as the tool's command
    line is: a value it refuses is a ValueError in its words."""
    for what, end in (("since", False), ("until", True)):
        if given.get(what) is not None:
            given[what] = _time_text(given[what], what, end)
    return _zivirozo.run_options(given)
