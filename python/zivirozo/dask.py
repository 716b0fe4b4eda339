"""zivirozo.dask: a fleet's logs decoded on a Dask cluster.

The overview that ``zivirozo --summary`` gives for a few logs, over tens of
thousands of them, on Dask's distributed scheduler (python3-distributed):

    from dask.distributed import Client
    import zivirozo.dask

    client = Client("tcp://scheduler:8786")
    rows = zivirozo.dask.summary(["/cases/**/*.evtx", "/cases/**/*.evt"])
    events = zivirozo.dask.read_events("/cases/**/*.evtx", family="halvoren")

Each task reads one input, or one range of chunks of a large .evtx, on a
worker, and hands back a small partial summary; the partial summaries join in
a tree, in the inputs' order, into exactly what the tool gives for the same
inputs. Tasks carry names, paths and chunk ranges, never a log's bytes: every
worker must see the inputs at the same paths (a shared file system) or URLs.

summary()      the rows of ``zivirozo --summary --format json`` (a zivirozo.Summary)
read_events()  the decoded events as a Dask DataFrame, one partition per input
render()       what ``zivirozo --summary`` prints, text or JSON Lines
"""

import glob as _glob
import json as _json
import os as _os

from . import _zivirozo
from . import EVENT_COLUMNS as _EVENT_COLUMNS, _frame, _is_one_source, _options, _run_keywords, Summary

__all__ = ["render", "read_events", "summary", "EVENT_COLUMNS"]

# The work of a task, in bytes of input: small inputs are read together, one
# after the other, by one task; a large .evtx is read in ranges of chunks of
# about this size. By default a quarter of what each worker thread would get,
# within these bounds: tasks cost a few milliseconds each to schedule.
TASK_MB_MIN = 16
TASK_MB_MAX = 256
# How many partial summaries one joining task takes.
FAN_IN = 8
CHUNK_BYTES = 65536

# The columns of read_events(), as to_pandas() has them: the members of the
# tool's JSON events, and their dtypes.
EVENT_COLUMNS = _EVENT_COLUMNS


class Input:
    """One input of a fleet run: its name (as the tool would name it), where
    it is (a local path, or an fsspec URL), its place among the inputs, and
    its size when listing told it."""

    __slots__ = ("name", "path", "url", "position", "size")

    def __init__(self, name, path, url, position, size):
        self.name, self.path, self.url, self.position, self.size = name, path, url, position, size

    def __repr__(self):
        return f"Input({self.name!r})"


def list_inputs(inputs):
    """The inputs that paths, glob patterns and fsspec URLs name, in the order
    given (a pattern's matches sorted), and the patterns that matched nothing.

    A path that names no file stays an input (it is reported as not read, as
    the tool reports it); a pattern ("*", "?", "[") that matches nothing is
    returned among the unmatched."""
    if _is_one_source(inputs):
        inputs = [inputs]
    listed, unmatched = [], []
    for given in inputs:
        given = _os.fsdecode(given)
        if "://" in given and not given.startswith("file://"):
            urls = _expand_url(given)
            if not urls:
                unmatched.append(given)
            for url, size in urls:
                listed.append(Input(url, None, url, len(listed), size))
            continue
        local = given[len("file://"):] if given.startswith("file://") else given
        if _glob.has_magic(local):
            matches = sorted(_glob.glob(local, recursive=True))
            matches = [match for match in matches if not _os.path.isdir(match)]
            if not matches:
                unmatched.append(given)
            for match in matches:
                listed.append(Input(match, match, None, len(listed), _size(match)))
        else:
            # A file named "-", as zivirozo.read() takes it: a worker has no
            # standard input of the caller's to read.
            path = "./-" if local == "-" else local
            listed.append(Input(given, path, None, len(listed), _size(path)))
    return listed, unmatched


def _size(path):
    try:
        return _os.stat(path).st_size
    except OSError:
        return None


def _expand_url(url):
    import fsspec

    fs, _, paths = fsspec.core.get_fs_token_paths(url)
    found = []
    for path in sorted(paths):
        info = fs.info(path)
        if info.get("type") == "directory":
            continue
        found.append((fs.unstrip_protocol(path), info.get("size")))
    return found


# The tasks, run on the workers. Each takes names and places only.

def _read_whole(item, piece, options, event_lines):
    if item.url is None:
        return _zivirozo.PartialSummary.read_path(
            item.name, _os.fsencode(item.path), item.position, piece, options, event_lines
        )
    import fsspec

    try:
        opened = fsspec.open(item.url, "rb").open()
    except Exception as error:  # the input is reported, the job goes on
        return _zivirozo.PartialSummary.not_read(item.name, item.position, "cannot read", str(error))
    with opened:
        return _zivirozo.PartialSummary.read_file(
            item.name, opened, item.position, piece, options, event_lines
        )


def _read_range(item, first, count, index, ranges, options):
    return _zivirozo.PartialSummary.read_range(
        item.name, _os.fsencode(item.path), item.position, first, count, index, ranges, options
    )


def _read_batch(items, options):
    """Consecutive inputs read one after the other, joined."""
    joined = _zivirozo.PartialSummary()
    for item in items:
        joined.merge(_read_whole(item, item.position, options, False), options)
    return joined


def _join(parts, options):
    joined = _zivirozo.PartialSummary()
    for part in parts:
        joined.merge(part, options)
    return joined


def _render(joined, json, quiet, filters):
    return joined.render(json, quiet, filters)


def _plan_ranges(item, per_range):
    """The chunk ranges of a large local .evtx, told from its header; [] for the rest."""
    if item.path is None or item.size is None or item.size <= 4096 + per_range * CHUNK_BYTES:
        return []
    return _zivirozo.plan_ranges(_os.fsencode(item.path), per_range)


def _tree(parts, options, fan_in):
    """Joins the parts, in order, in a tree of tasks of `fan_in` parts each."""
    from dask import delayed

    join = delayed(_join)
    while len(parts) > 1:
        parts = [join(parts[at:at + fan_in], options) for at in range(0, len(parts), fan_in)]
    return parts[0]


def task_bytes(items, slots, task_mb=None):
    """The input bytes per task: `task_mb` MiB when given, otherwise a quarter
    of each worker thread's share of the inputs, within TASK_MB_MIN and TASK_MB_MAX."""
    if task_mb is not None:
        return int(task_mb * 2**20)
    total = sum(item.size or 0 for item in items)
    share = total // (4 * max(1, slots))
    return min(max(share, TASK_MB_MIN * 2**20), TASK_MB_MAX * 2**20)


def _summary_graph(items, options, task_size, fan_in, range_chunks=None):
    """One delayed partial summary over all the inputs: small inputs read in
    batches of about `task_size` bytes, a large local .evtx in ranges of
    `range_chunks` chunks (default: about `task_size` bytes; 0: never)."""
    from dask import delayed

    read_batch = delayed(_read_batch)
    read_range = delayed(_read_range)
    per_range = max(1, task_size // CHUNK_BYTES) if range_chunks is None else range_chunks
    pieces, batch, batch_size = [], [], 0
    for item in items:
        ranges = _plan_ranges(item, per_range) if per_range else []
        if ranges:
            if batch:
                pieces.append(read_batch(batch, options))
                batch, batch_size = [], 0
            pieces.append(_tree([read_range(item, first, count, index, len(ranges), options)
                                 for index, (first, count) in enumerate(ranges)], options, fan_in))
            continue
        batch.append(item)
        batch_size += item.size or 0
        if batch_size >= task_size:
            pieces.append(read_batch(batch, options))
            batch, batch_size = [], 0
    if batch:
        pieces.append(read_batch(batch, options))
    return _tree(pieces, options, fan_in)


def _check_inputs(inputs):
    items, unmatched = list_inputs(inputs)
    if unmatched:
        raise FileNotFoundError("no file matches " + ", ".join(unmatched))
    if not items:
        raise ValueError("no inputs given")
    return items


# The keywords of a run that a fleet's options leave out: every record not
# decoded, and duplicates (always left out and counted, as the tool does).
_NOT_ON_A_FLEET = ("all", "keep_duplicates")


@_run_keywords(leave_out=_NOT_ON_A_FLEET)
def render(
    inputs,
    *,
    format="text",
    quiet=False,
    task_mb=None,
    range_chunks=None,
    fan_in=FAN_IN,
    progress=None,
    client=None,
    **options,
):
    """What ``zivirozo --summary [--format json]`` prints for the inputs, computed
    on the Dask cluster: (standard output as bytes, the lines for standard
    error, the tool's exit code). See summary() for the inputs and options;
    format is "text" or "json"; quiet leaves out notes and counts; progress,
    when given, is called with the future of the result while it runs."""
    if format not in ("text", "json"):
        raise ValueError(f"format is 'text' or 'json', not {format!r}")
    items = _check_inputs(inputs)
    options = _options(**options)
    client = _client(client)
    graph = rendered_graph(items, options, options.filters, format == "json", quiet,
                           task_bytes(items, _slots(client), task_mb), fan_in, range_chunks)
    return _compute(graph, client, progress)


def rendered_graph(items, options, filters, json, quiet, task_size, fan_in, range_chunks=None):
    """The delayed output of the inputs listed: rendered where the joining ends,
    so that only the output comes back."""
    from dask import delayed

    joined = _summary_graph(items, options, task_size, fan_in, range_chunks)
    return delayed(_render)(joined, json, quiet, filters)


@_run_keywords(leave_out=_NOT_ON_A_FLEET)
def summary(inputs, *, task_mb=None, range_chunks=None, fan_in=FAN_IN, client=None, **options):
    """The overview of every input, as ``zivirozo --summary --format json`` gives
    it: a zivirozo.Summary, a list of dicts (each input's rows, then those over
    all inputs, the tool's JSON rows, as zivirozo.summary()
    gives them), with ``outcome`` and ``problems`` (the tool's messages).

    inputs     a path, a glob pattern ("/cases/**/*.evtx"), an fsspec URL
               ("s3://bucket/logs/*.evtx"), or a list of them; every worker
               must reach them. The format of each is told by its content; a
               bundle (gzip, zip, tar) gives its members as inputs.
    aliases, since, until, adapter, computer, family
               as for zivirozo.read(); duplicates are always left out and
               counted, as the tool does by default
    jobs       threads per task for an .evtx's chunks (1: the cluster's workers
               give the parallelism)
    task_mb    the input a task reads, in MiB: small inputs are read in
               batches of about this size, a large local .evtx in ranges of
               chunks of about this size (default: a quarter of each worker
               thread's share, from 16 to 256 MiB; 0: one input per task)
    range_chunks  the chunks of such a range, instead (0: never split a log)
    fan_in     partial summaries joined by one task
    client     the dask.distributed Client to run on (default: the current one,
               or Dask's default scheduler without one)
    """
    output, messages, code = render(
        inputs,
        format="json",
        task_mb=task_mb,
        range_chunks=range_chunks,
        fan_in=fan_in,
        client=client,
        **options,
    )
    rows = [_json.loads(line) for line in output.decode("utf-8").splitlines() if line]
    outcome = {0: "complete", 3: "damaged"}.get(code, "not read")
    return Summary(rows, outcome, messages)


def _client(client):
    """The client given, the current one, or None for Dask's default scheduler."""
    if client is not None:
        return client
    try:
        from distributed import get_client

        return get_client()
    except (ImportError, ValueError):
        return None


def _slots(client):
    if client is None:
        return _os.cpu_count() or 1
    return sum(client.nthreads().values()) or 1


def _compute(graph, client, progress):
    if client is None:
        return graph.compute()
    future = client.compute(graph)
    if progress is not None:
        progress(future)
    return future.result()


# read_events: each input one partition, whose events are kept when first read there.

def _partition(part, firsts):
    import pandas

    keep = set(firsts)
    columns = _zivirozo.EventColumns()
    columns.add_lines(line for ordinal, line in part.event_lines() if ordinal in keep)
    return _frame(columns.take(), pandas)


def _empty_frame():
    import pandas

    return _frame(_zivirozo.EventColumns().take(), pandas)


def _firsts(joined, pieces):
    return [joined.first_events(piece) for piece in range(pieces)]


def _event_graph(items, options, fan_in):
    """(delayed partial per input, with its event lines; the joined summary;
    the ordinals each input keeps)."""
    from dask import delayed

    read_whole = delayed(_read_whole)
    parts = [read_whole(item, piece, options, True) for piece, item in enumerate(items)]
    joined = _tree(list(parts), options, fan_in)
    firsts = delayed(_firsts)(joined, len(parts))
    return parts, joined, firsts


@_run_keywords(leave_out=_NOT_ON_A_FLEET, jobs=0)
def read_events(inputs, *, fan_in=FAN_IN, **options):
    """The decoded events of every input as a Dask DataFrame, one partition per
    input in the inputs' order: what ``zivirozo --format json`` prints for
    them, one row per event, with to_pandas()'s columns and dtypes
    (EVENT_COLUMNS: the members of Event.as_json(); one an event lacks is
    missing), made in C++ from the event lines. An event read again (in the same or a
    later input) is left out, as the tool leaves it out. The inputs and options
    are summary()'s; jobs (threads for an input's chunks) defaults to one per
    core, since each input is read by one task."""
    import dask.dataframe
    from dask import delayed

    items = _check_inputs(inputs)
    options = _options(**options)
    parts, _, firsts = _event_graph(items, options, fan_in)
    partition = delayed(_partition)
    frames = [partition(part, firsts[piece]) for piece, part in enumerate(parts)]
    return dask.dataframe.from_delayed(frames, meta=_empty_frame(), verify_meta=False)
