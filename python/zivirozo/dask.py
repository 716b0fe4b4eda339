"""zivirozo.dask: a fleet's logs decoded on a Dask cluster.

The overview that ``zivirozo --summary`` gives for a few logs, over tens of
thousands of them, on Dask's distributed scheduler (python3-distributed):

    from dask.distributed import Client
    import zivirozo.dask

    client = Client("tcp://scheduler:8786")
    rows = zivirozo.dask.summary(["/cases/**/*.evtx", "/cases/**/*.evt"])
    events = zivirozo.dask.read_events("/cases/**/*.evtx", family="halvoren")

Each task reads a batch of inputs, or one range of chunks of a large .evtx,
on a worker, and hands on two things, each a key of its own that Dask frees
once its last user ran: its head (the inputs' counts, problems and summary
groups) and its decoded events' duplicate keys, split by the key's hash into
a bucket per partition; a partition's task takes its bucket of every reading
task, decides which reading of a key comes first in the inputs' order and
hands back per input and group counts and times, and where duplicates were
read before, by render piece. Each head renders its inputs' sections once
its own rows of those decisions reach it, and the client writes the
sections out in order as they come into exactly what the tool gives for the
same inputs. Tasks carry names, paths and chunk ranges, never a log's bytes:
every worker must see the inputs at the same paths (a shared file system) or
URLs.

summary()      the rows of ``zivirozo --summary --format json`` (a zivirozo.Summary)
read_events()  the decoded events as a Dask DataFrame, one partition per input
render()       what ``zivirozo --summary`` prints, text or JSON Lines
"""

import glob as _glob
import json as _json
import os as _os

from . import _decide, _zivirozo
from . import EVENT_COLUMNS as _EVENT_COLUMNS, _frame, _is_one_source, _options, _run_keywords, Summary

__all__ = ["render", "read_events", "summary", "EVENT_COLUMNS"]

# The work of a task, in bytes of input: small inputs are read together, one
# after the other, by one task; a large .evtx is read in ranges of chunks of
# about this size. By default what each worker thread would get, within these
# bounds: tasks cost a few milliseconds each to schedule, and every task's
# keys are one more bucket for each partition to fetch.
TASK_MB_MIN = 16
TASK_MB_MAX = 256
# How many heads of a large .evtx's ranges one joining task takes.
FAN_IN = 8
CHUNK_BYTES = 65536
# The input whose keys make one partition of the keys, in MiB: few keys are
# decided in one task, more in one task per worker thread; beyond, a
# partition per PARTITION_MB, so that no task holds too many keys.
KEY_MB = 64
PARTITION_MB = 1024
# Each bucket is a task of its own: with many reading tasks, fewer partitions.
KEY_BUCKETS = 16384
# The keys a partition's task decides at a time (in ranges of their hash):
# its memory is that of so many keys, whatever the partition holds.
DECIDE_KEYS = 2**17
# A partition's buckets are decided in groups of reading tasks of about
# GROUP_MB MiB of input, one group after the other, each given the keys the
# ones before had: a worker frees its buckets of keys as each group is
# decided, where it kept them all until the last reading task was done.
# At most CHAIN_GROUPS groups: each step sorts the keys seen so far again.
GROUP_MB = 2048
CHAIN_GROUPS = 16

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
        return _zivirozo.PartialSummary.not_read(
            item.name, item.position, "cannot read: " + str(error)
        )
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


def _plan_ranges(item, per_range):
    """The chunk ranges of a large local .evtx, told from its header; [] for the rest."""
    if item.path is None or item.size is None or item.size <= 4096 + per_range * CHUNK_BYTES:
        return []
    return _zivirozo.plan_ranges(_os.fsencode(item.path), per_range)


class Tasks:
    """A run's task graph, as one mapping of keys to tasks (a function and its
    arguments, among which a key, or a list of keys, stands for those tasks'
    results): dask.delayed makes a layer of a graph for each task, which costs
    the client kilobytes a task where this costs a tuple."""

    def __init__(self):
        import uuid

        self.graph = {}
        self._run = uuid.uuid4().hex

    def add(self, function, *arguments):
        """The key of a new task of `function` over `arguments`."""
        key = f"{function.__name__.lstrip('_')}-{self._run}-{len(self.graph)}"
        self.graph[key] = (function, *arguments)
        return key

    def delayed(self, keys):
        """The tasks' results as Dask's delayed values, each over the whole graph."""
        from dask.delayed import Delayed

        return [Delayed(key, self.graph) for key in keys]


def _tree(tasks, parts, options, fan_in):
    """Joins the parts, in order, in a tree of tasks of `fan_in` parts each."""
    while len(parts) > 1:
        parts = [tasks.add(_join, parts[at:at + fan_in], options)
                 for at in range(0, len(parts), fan_in)]
    return parts[0]


def task_bytes(items, slots, task_mb=None):
    """The input bytes per task: `task_mb` MiB when given, otherwise each
    worker thread's share of the inputs, within TASK_MB_MIN and TASK_MB_MAX."""
    if task_mb is not None:
        return int(task_mb * 2**20)
    total = sum(item.size or 0 for item in items)
    share = total // max(1, slots)
    return min(max(share, TASK_MB_MIN * 2**20), TASK_MB_MAX * 2**20)


# Listing in tasks: a pattern is globbed, and a large .evtx's header read, by
# a worker, so that the client lists nothing itself.

def _list_some(given):
    listed, unmatched = list_inputs(given)
    return [(item.name, item.path, item.url, item.size) for item in listed], unmatched


def list_on_cluster(inputs, tasks=None):
    """list_inputs(), the inputs given listed by `tasks` tasks (by default two
    per worker thread) on the current Dask client, or Dask's default scheduler."""
    import dask
    from dask import delayed

    if _is_one_source(inputs):
        inputs = [inputs]
    given = [_os.fsdecode(one) for one in inputs]
    tasks = max(1, min(len(given), tasks or 2 * _slots(_client(None))))
    step = -(-len(given) // tasks)
    found = dask.compute(*[delayed(_list_some)(given[at:at + step])
                           for at in range(0, len(given), step)])
    listed, unmatched = [], []
    for items, none in found:
        unmatched.extend(none)
        for name, path, url, size in items:
            listed.append(Input(name, path, url, len(listed), size))
    return listed, unmatched


def _plans(items, per_range):
    """The chunk ranges of each large local .evtx, planned in tasks: {position: ranges}."""
    import dask
    from dask import delayed

    if not per_range:
        return {}
    large = [item for item in items if item.path is not None and item.size is not None
             and item.size > 4096 + per_range * CHUNK_BYTES]
    if not large:
        return {}
    plans = dask.compute(*[delayed(_plan_ranges)(item, per_range) for item in large])
    return {item.position: ranges for item, ranges in zip(large, plans) if ranges}


# The pieces: each read task hands back its head (the piece without its
# decoded events) and its keys split into a bucket per partition; a
# partition's task takes its bucket of every reading task. Nothing but the
# tasks that take the head and each bucket apart uses a read's whole result:
# so the keys are freed once decided, the heads once rendered.

def _read_batch_keys(items, options, rpiece, partitions):
    piece = _read_batch(items, options)
    return (piece.head(), *_decide.buckets(piece.keys(), rpiece, partitions))


def _read_whole_keys(item, piece, options, rpiece, partitions):
    read = _read_whole(item, piece, options, True)
    return (read, *_decide.buckets(read.keys(), rpiece, partitions))


def _read_range_keys(item, first, count, index, ranges, options, rpiece, partitions):
    piece = _read_range(item, first, count, index, ranges, options)
    return (piece.head(), *_decide.buckets(piece.keys(), rpiece, partitions))


def _head_keys(joined, rpiece, partitions):
    # The events recovered once an input's ranges are joined.
    return (joined.head(), *_decide.buckets(joined.keys(), rpiece, partitions))


def _shuffle_bucket(read, at):
    # A reading task's head (0) or one of its buckets of keys: a task of its
    # own, so that each partition fetches only its own bucket, and each is
    # freed apart from the others.
    return read[at]


def partitions_for(items, slots, task_size=None):
    """The partitions of the keys: one per KEY_MB MiB of input up to one per
    worker thread (each is decided by one task, at once with the others), at
    least one per PARTITION_MB MiB, and no more than KEY_BUCKETS buckets over
    all reading tasks (of about `task_size` bytes; without it, one an input)."""
    total = sum(item.size or 0 for item in items)
    reads = total // task_size + 1 if task_size else len(items)
    wanted = max(min(slots, -(-total // max(1, KEY_MB * 2**20))), -(-total // (PARTITION_MB * 2**20)))
    return max(1, min(wanted, KEY_BUCKETS // max(1, reads)))


def _pieces(tasks, items, options, task_size, fan_in, partitions, range_chunks=None,
            events=False):
    """(the keys of the render pieces' heads (or the tasks that take them out
    of their reads' results) in the inputs' order; the reads
    that hold keys, a head first, as (key, render piece, input bytes)):
    small inputs read in batches of about `task_size` bytes (with `events`,
    one input a piece, kept whole with its event lines), a large local .evtx
    in ranges of `range_chunks` chunks (default: about `task_size` bytes; 0:
    never), its ranges' heads joined into its render piece."""
    per_range = 0 if events else (
        max(1, task_size // CHUNK_BYTES) if range_chunks is None else range_chunks)
    plans = _plans(items, per_range)
    heads, reads = [], []

    def head_of(read):
        # A single partition's steps take the reads whole, so that the keys
        # stay until their group is decided anyway, and the pieces are
        # rendered right after: the head is taken out inside the task that
        # renders it, a task less each.
        if partitions == 1 and not events:
            return (_shuffle_bucket, read, 0)
        return tasks.add(_shuffle_bucket, read, 0)

    def batch_of(batch):
        read = tasks.add(_read_batch_keys, batch, options, len(heads), partitions)
        reads.append((read, len(heads), sum(item.size or 0 for item in batch)))
        heads.append(head_of(read))

    batch, batch_size = [], 0
    for item in items:
        ranges = plans.get(item.position)
        if events:
            read = tasks.add(_read_whole_keys, item, item.position, options, len(heads), partitions)
            reads.append((read, len(heads), item.size or 0))
            heads.append(head_of(read))
            continue
        if ranges:
            if batch:
                batch_of(batch)
                batch, batch_size = [], 0
            rpiece = len(heads)
            read = [tasks.add(_read_range_keys, item, first, count, index, len(ranges), options,
                              rpiece, partitions)
                    for index, (first, count) in enumerate(ranges)]
            reads.extend((one, rpiece, count * CHUNK_BYTES)
                         for one, (_, count) in zip(read, ranges))
            range_heads = [tasks.add(_shuffle_bucket, one, 0) for one in read]
            joined = tasks.add(_head_keys, _tree(tasks, range_heads, options, fan_in), rpiece,
                               partitions)
            heads.append(head_of(joined))
            reads.append((joined, rpiece, 0))
            continue
        batch.append(item)
        batch_size += item.size or 0
        if batch_size >= task_size:
            batch_of(batch)
            batch, batch_size = [], 0
    if batch:
        batch_of(batch)
    return heads, reads


def _groups(reads):
    """The reads in consecutive groups of about GROUP_MB MiB of input (larger,
    for no more than about CHAIN_GROUPS of them), a render piece's reads in
    one; and the group of each render piece."""
    total = sum(size for _, _, size in reads)
    most = max(GROUP_MB * 2**20, -(-total // CHAIN_GROUPS), 1)
    groups, group_of, size = [[]], [], 0
    for read, rpiece, bytes_read in reads:
        if size >= most and rpiece != groups[-1][-1][1]:
            groups.append([])
            size = 0
        groups[-1].append((read, rpiece, bytes_read))
        size += bytes_read
        if rpiece == len(group_of):
            group_of.append(len(groups) - 1)
    return [[read for read, _, _ in group] for group in groups], group_of


def _decisions(tasks, reads, partitions, events=False):
    """(The keys of each partition's decisions (by render piece) of each
    group of reading tasks, the group of each render piece): each group's
    bucket of the partition from every reading task of the group, decided in
    one task given the keys of the groups before. A single partition takes
    the reading tasks' results whole, where they hold a head besides: a task
    less for each, and one round less."""
    groups, group_of = _groups(reads)
    decided = []
    for at in range(partitions):
        seen, steps = None, []
        for number, group in enumerate(groups):
            more = number + 1 < len(groups)
            if partitions == 1 and not events:
                step = tasks.add(_decide.decide_step, seen, group, events, 1, DECIDE_KEYS, more)
            else:
                step = tasks.add(_decide.decide_step, seen,
                                 [tasks.add(_shuffle_bucket, read, 1 + at) for read in group],
                                 events, None, DECIDE_KEYS, more)
            steps.append(tasks.add(_shuffle_bucket, step, 0))
            seen = tasks.add(_shuffle_bucket, step, 1)
        decided.append(steps)
    return decided, group_of


def _per_piece(tasks, decisions):
    """Each render piece's own rows of every partition's decisions of its
    group: a task a piece and partition, run where those decisions are, so
    that what travels to a piece is its own inputs' decisions alone."""
    decided, group_of = decisions
    return [[tasks.add(_shuffle_rows, steps[group], rpiece) for steps in decided]
            for rpiece, group in enumerate(group_of)]


def _shuffle_rows(part, rpiece):
    # A copy: a view would keep the whole partition's decisions alive.
    return _decide.own_rows(part, rpiece).copy()


def _render_piece(head, partitions, rpiece, json, quiet, several, filters):
    """A piece's inputs rendered: (their sections of standard output, as the
    tool writes them; their compact form without the sections, for the end;
    the origins of their duplicates; whether a bundle was among them). One
    bytes object travels to the client far faster than a list of values."""
    decided = _decide.piece_rows(partitions, rpiece)
    counts, rows, origins = _decide.for_piece(decided, int(decided["entry"].max()) + 1
                                              if len(decided) else 0)
    several = several or head.bundles
    bare = head.render_inputs(*counts, *rows, json, quiet, False)
    sections = b""
    if several:
        whole = head.render_inputs(*counts, *rows, json, quiet, True)
        sections = _sections(whole, bare, json, quiet, filters)
    return sections, bare, origins, head.bundles


def _sections(whole, bare, json, quiet, filters):
    """The inputs' sections of the output: what the log library renders of
    the piece with them, less its end (that of the piece without them)."""
    output = _zivirozo.render_rendered([whole], [[]], True, json, quiet, filters)[0]
    end = _zivirozo.render_rendered([bare], [[]], True, json, quiet, filters)[0]
    if not output.endswith(end):
        raise ValueError("a piece's output does not end as its end")
    return output[:len(output) - len(end)]


def _in_order(arrived, write):
    """Writes the sections of each (place, sections) of `arrived`, which come
    in any order, once those of every place before it are written: what is
    held meanwhile is what came out of order."""
    held, place = {}, 0
    for at, sections in arrived:
        held[at] = sections
        while place in held:
            write(held.pop(place))
            place += 1
    if held:
        raise ValueError(f"the sections of place {place} never came")


class Rendered:
    """A run's render pieces (Dask's delayed values), and what makes the output
    of their results."""

    def __init__(self, pieces, several, json, quiet, filters):
        self.pieces = pieces
        self._several = several
        self._end = (json, quiet, filters)

    def _ending(self, ends):
        # The end of the output, and its messages, from each piece's
        # inputs without their sections: counts, rows and names.
        several = self._several or any(bundles for _, _, bundles in ends)
        return _zivirozo.render_rendered([bare for bare, _, _ in ends],
                                         [origins for _, origins, _ in ends],
                                         several, *self._end)

    def finish(self, results):
        """(standard output as bytes, the messages, the exit code) of the results."""
        output, messages, code, _, _ = self._ending([end for _, *end in results])
        return b"".join(sections for sections, *_ in results) + output, messages, code

    def answer(self, results):
        """(standard output as bytes, the outcome, the problems as zivirozo.Problem):
        the end as the log library's session gives it."""
        output, _, _, outcome, problems = self._ending([end for _, *end in results])
        return b"".join(sections for sections, *_ in results) + output, outcome, problems

    def write(self, futures, write):
        """Writes standard output with `write` (bytes) as the futures of the
        pieces come, each piece's sections once those before it are written,
        each future released once its result is here; then the end. The
        client holds the sections that came out of order, and each piece's
        counts and names for the end. (the messages, the exit code)."""
        from distributed import as_completed

        place_of = {future.key: at for at, future in enumerate(futures)}
        ends = [None] * len(futures)

        def arrived():
            for future in as_completed(futures):
                at = place_of[future.key]
                sections, *ends[at] = future.result()
                future.release()
                yield at, sections

        _in_order(arrived(), write)
        output, messages, code, _, _ = self._ending(ends)
        write(output)
        return messages, code


def _rendered(tasks, heads, decided, items, json, quiet, filters):
    several = len(items) > 1
    pieces = [tasks.add(_render_piece, head, decided[rpiece], rpiece, json, quiet, several,
                        filters)
              for rpiece, head in enumerate(heads)]
    return Rendered(tasks.delayed(pieces), several, json, quiet, filters)


def _check_inputs(inputs, client, slots):
    items, unmatched = (list_on_cluster(inputs, 2 * slots) if client is not None
                        else list_inputs(inputs))
    if unmatched:
        raise FileNotFoundError("no file matches " + ", ".join(unmatched))
    if not items:
        raise ValueError("no inputs given")
    return items


# The keywords of a run that a fleet's options leave out: every record not
# decoded, duplicates (always left out and counted, as the tool does), and
# reading on after a record, which follows one log.
_NOT_ON_A_FLEET = ("all", "keep_duplicates", "duplicates", "after_record")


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
    when given, is called with the futures of the result while it runs."""
    if format not in ("text", "json"):
        raise ValueError(f"format is 'text' or 'json', not {format!r}")
    client = _client(client)
    # Asked once: each question is a round trip to the scheduler.
    slots = _slots(client)
    items = _check_inputs(inputs, client, slots)
    options = _options(**options)
    size = task_bytes(items, slots, task_mb)
    graph = rendered_graph(items, options, options.filters, format == "json", quiet, size, fan_in,
                           range_chunks, partitions_for(items, slots, size))
    return _compute(graph, client, progress)


def rendered_graph(items, options, filters, json, quiet, task_size, fan_in, range_chunks=None,
                   partitions=1):
    """The delayed output of the inputs listed (a Rendered): each input's part
    rendered by a task of the piece that read it, once its duplicates are
    decided in `partitions` partitions; its finish() joins them in order."""
    tasks = Tasks()
    heads, reads = _pieces(tasks, items, options, task_size, fan_in, partitions, range_chunks)
    decided = _per_piece(tasks, _decisions(tasks, reads, partitions))
    return _rendered(tasks, heads, decided, items, json, quiet, filters)


@_run_keywords(leave_out=_NOT_ON_A_FLEET)
def summary(inputs, *, task_mb=None, range_chunks=None, fan_in=FAN_IN, client=None, **options):
    """The overview of every input, as ``zivirozo --summary --format json`` gives
    it: a zivirozo.Summary, a list of dicts (each input's rows, then those over
    all inputs, the tool's JSON rows, as zivirozo.summary()
    gives them), with ``outcome`` and ``problems`` (zivirozo.Problem, as
    zivirozo.summary() gives them).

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
               chunks of about this size (default: each worker thread's
               share, from 16 to 256 MiB; 0: one input per task)
    range_chunks  the chunks of such a range, instead (0: never split a log)
    fan_in     heads of a log's ranges joined by one task
    client     the dask.distributed Client to run on (default: the current one,
               or Dask's default scheduler without one)
    """
    client = _client(client)
    slots = _slots(client)
    items = _check_inputs(inputs, client, slots)
    options = _options(**options)
    graph = rendered_graph(items, options, options.filters, True, False,
                           task_bytes(items, slots, task_mb), fan_in, range_chunks)
    if client is None:
        import dask

        results = dask.compute(*graph.pieces)
    else:
        results = client.gather(client.compute(graph.pieces))
    output, outcome, problems = graph.answer(results)
    rows = [_json.loads(line) for line in output.decode("utf-8").splitlines() if line]
    return Summary(rows, outcome, problems)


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


def _compute(rendered, client, progress):
    if client is None:
        import dask

        return rendered.finish(dask.compute(*rendered.pieces))
    futures = client.compute(rendered.pieces)
    if progress is not None:
        progress(futures)
    output = []
    messages, code = rendered.write(futures, output.append)
    return b"".join(output), messages, code


# read_events: each input one partition, whose events are kept when first read there.

def _partition(read, partitions, rpiece):
    import pandas

    keep = _decide.event_orders(_decide.piece_rows(partitions, rpiece))
    columns = _zivirozo.EventColumns()
    columns.add_lines(line for ordinal, line in read.event_lines() if ordinal in keep)
    return _frame(columns.take(), pandas)


def _empty_frame():
    import pandas

    return _frame(_zivirozo.EventColumns().take(), pandas)


def _event_graph(items, options, fan_in, partitions):
    """(the graph; the key of each input's partial, with its event lines;
    the keys of each one's own decisions from every partition)."""
    tasks = Tasks()
    heads, reads = _pieces(tasks, items, options, 0, fan_in, partitions, events=True)
    return tasks, heads, _per_piece(tasks, _decisions(tasks, reads, partitions, events=True))


@_run_keywords(leave_out=_NOT_ON_A_FLEET, jobs=0)
def read_events(inputs, *, fan_in=FAN_IN, **options):
    """The decoded events of every input as a Dask DataFrame, one partition per
    input in the inputs' order: what ``zivirozo --format json`` prints for
    them, one row per event, with to_pandas()'s columns and dtypes
    (EVENT_COLUMNS: the members of Event.as_json()'s object; one an event lacks is
    missing), made in C++ from the event lines. An event read again (in the same or a
    later input) is left out, as the tool leaves it out. The inputs and options
    are summary()'s; jobs (threads for an input's chunks) defaults to one per
    core, since each input is read by one task. Each partition is computed
    as it is asked for, once the duplicates are decided."""
    import dask.dataframe

    client = _client(None)
    slots = _slots(client)
    items = _check_inputs(inputs, client, slots)
    options = _options(**options)
    tasks, reads, decided = _event_graph(items, options, fan_in, partitions_for(items, slots))
    frames = [tasks.add(_partition, read, decided[rpiece], rpiece)
              for rpiece, read in enumerate(reads)]
    return dask.dataframe.from_delayed(tasks.delayed(frames), meta=_empty_frame(),
                                       verify_meta=False)
