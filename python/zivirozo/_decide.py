"""Duplicates decided where the keys live: each of zivirozo.dask's reading
tasks splits its decoded events' keys (numpy columns) by the whole key's hash
into one bucket per partition, a partition's task joins its bucket of every
reading task, and says which occurrence of a key comes first in the inputs'
order; or, where a partition's buckets are decided in groups of reading
tasks one after the other, given the keys the groups before had. What comes
back is small: per input, the events first read there and
left out by the filters, the duplicates and where they were read before, and
the summary rows' counts and times, as numpy records by render piece.

These functions run in tasks on the workers."""

import numpy

# What tells an event from another (DuplicateKey's members).
KEY = ["hash", "time_generated", "time_written", "record_number", "event_id"]

# The columns of a piece's keys that a partition decides on: of
# PartialSummary.keys() (whose read_again the order tells: it is the highest),
# and the render piece whose input read them, which a bucket holds once.
KEY_COLUMNS = {
    "hash": "uint64",
    "time_generated": "int64",
    "time_written": "int64",
    "record_number": "uint32",
    "event_id": "uint32",
    "entry": "uint32",
    "input": "uint64",
    "order": "uint64",
    "time": "int64",
    "group": "uint64",
    "kept": "uint8",
    "rpiece": "int64",
}

# A decision: `what` says which of these rows it is, for the input `entry` of
# the render piece `rpiece`.
#   INPUT   n: events first read there, a: of those left out by the filters
#   ROW     group, n: events, a: first seen, b: last seen
#   ORIGIN  group: the origin's place among the inputs, n: duplicates read
#           before there, a and b: the origin's render piece and entry
#   EVENT   a: the order (range << 32 | ordinal) of an event to write out
# A partition's decisions are one numpy array of these records, sorted by
# render piece: one buffer to send, where frames of columns cost a message part each.
INPUT, ROW, ORIGIN, EVENT = 0, 1, 2, 3
DECIDED = numpy.dtype([("rpiece", "<i8"), ("entry", "<u4"), ("what", "i1"), ("group", "<u8"),
                       ("n", "<i8"), ("a", "<i8"), ("b", "<i8")])


def buckets(columns, rpiece, partitions):
    """A piece's keys (PartialSummary.keys()) with their render piece, split
    into `partitions` buckets of columns: every reading of a key in the same
    bucket, whichever piece read it."""
    columns = {name: columns[name] for name in KEY_COLUMNS if name != "rpiece"}
    if partitions == 1:
        return (dict(columns, rpiece=rpiece),)
    # A 16-bit bucket number sorts by radix, in one pass.
    bucket = (_mixed(columns) % numpy.uint64(partitions)).astype("uint16")
    at = numpy.argsort(bucket, kind="stable")
    bounds = numpy.searchsorted(bucket[at], numpy.arange(1, partitions))
    split = {name: numpy.split(values[at], bounds) for name, values in columns.items()}
    return tuple(dict({name: split[name][p] for name in split}, rpiece=rpiece)
                 for p in range(partitions))


def _mixed(columns):
    # The whole key: the hash alone is of the event's data and names, which an
    # event repeated at another time shares.
    mixed = columns["hash"].astype("uint64")
    for name, factor in (("time_generated", 0x9E3779B97F4A7C15), ("time_written", 0xC2B2AE3D27D4EB4F),
                         ("record_number", 0x165667B19E3779F9), ("event_id", 0x27D4EB2F165667C5)):
        mixed = (mixed ^ columns[name].astype("uint64")) * numpy.uint64(factor)
    return mixed ^ (mixed >> numpy.uint64(29))


def joined(parts):
    """The buckets of one partition, from every reading task, as one set of
    columns; the keys seen before (decide_step()'s) marked `earlier`."""
    columns = {name: numpy.concatenate([part[name] for part in parts]).astype(dtype, copy=False)
               for name, dtype in KEY_COLUMNS.items() if name != "rpiece"}
    columns["rpiece"] = numpy.concatenate([
        numpy.broadcast_to(numpy.asarray(part["rpiece"], "int64"), len(part["hash"]))
        for part in parts])
    columns["earlier"] = numpy.concatenate([numpy.full(len(part["hash"]), "earlier" in part)
                                            for part in parts])
    return columns


def decide_by_piece(parts, events=False, member=None, most=None):
    """decide() of one partition's buckets (each the `member` of a part, when
    given), sorted by render piece. With `most`, its keys are decided in
    ranges of their hash of about that many keys, one range after the other:
    every reading of a key falls in the same range, and the task's own
    memory is one range's work, however many keys the partition has."""
    return _decide_parts(parts, events, member, most, False)[0]


def decide_step(earlier, parts, events=False, member=None, most=None, more=True):
    """One group of a partition's buckets decided, the groups in the inputs'
    order one after the other: (the group's decisions, as decide_by_piece()
    gives them; the keys seen so far, each at its first reading, for the
    next group, or None without `more` groups). `earlier` is the step
    before's keys, or None for the first: a key read there is a duplicate
    here. The buckets of a group are freed once it is decided, where the
    whole partition's waited for its last."""
    if member is not None:
        parts = [part[member] for part in parts]
    return _decide_parts(parts if earlier is None else [earlier, *parts], events, None, most, more)


def _decide_parts(parts, events, member, most, more):
    if member is not None:
        parts = [part[member] for part in parts]
    keys = sum(len(part["hash"]) for part in parts)
    ranges = min(2**16 - 1, -(-keys // most)) if most else 1
    if ranges <= 1:
        decided, seen = decide(joined(parts), events, more)
    else:
        # Bits of the whole key's hash above those that chose the partition.
        shares = [((_mixed(part) >> numpy.uint64(40)) % numpy.uint64(ranges)).astype("uint16")
                  for part in parts]
        done = [decide(joined([_rows(part, share == at) for part, share in zip(parts, shares)]),
                       events, more)
                for at in range(ranges)]
        decided = numpy.concatenate([one for one, _ in done])
        seen = {name: numpy.concatenate([one[name] for _, one in done])
                for name in done[0][1]} if more else None
    if seen is not None:
        seen["earlier"] = True
    return decided[numpy.argsort(decided["rpiece"], kind="stable")], seen


def _rows(part, chosen):
    """A bucket's rows where `chosen` holds (a bucket's render piece is one number)."""
    return {name: values[chosen] if numpy.ndim(values) else values for name, values in part.items()}


def own_rows(part, rpiece):
    """A render piece's rows of a partition's decisions."""
    found = numpy.searchsorted(part["rpiece"], [rpiece, rpiece + 1])
    return part[found[0]:found[1]]


def piece_rows(partitions, rpiece):
    """A render piece's decisions, from every partition's decisions."""
    return numpy.concatenate([own_rows(part, rpiece) for part in partitions] or [empty()])


def empty():
    return numpy.empty(0, dtype=DECIDED)


def _decided(what, place, group=0, n=0, a=0, b=0):
    # `place`: the render piece << 32 | its entry.
    rows = numpy.empty(len(place), dtype=DECIDED)
    rows["rpiece"] = place >> numpy.uint64(32)
    rows["entry"] = place & numpy.uint64(0xFFFFFFFF)
    rows["what"], rows["group"], rows["n"], rows["a"], rows["b"] = what, group, n, a, b
    return rows


def _first_reading(column):
    """The rows of the keys in the order where each key's occurrences are
    together, its first reading by (input, order) first, and where each key
    starts. Sorted by the mixed key, which is one column, unless two keys
    share it: then by the whole key."""
    after = (column["order"], column["input"])
    mixed = _mixed(column)
    at = numpy.lexsort((*after, mixed))
    same = numpy.ones(len(at) - 1, dtype=bool)
    for name in KEY:
        values = column[name][at]
        same &= values[1:] == values[:-1]
    mixed = mixed[at]
    if numpy.any((mixed[1:] == mixed[:-1]) & ~same):
        at = numpy.lexsort((*after, *[column[name] for name in KEY[::-1]]))
        same = numpy.ones(len(at) - 1, dtype=bool)
        for name in KEY:
            values = column[name][at]
            same &= values[1:] == values[:-1]
    return at, numpy.concatenate(([True], ~same))


def _runs(*columns):
    """Where each run of equal rows of the sorted columns starts."""
    new = numpy.zeros(len(columns[0]), dtype=bool)
    new[:1] = True
    for values in columns:
        new[1:] |= values[1:] != values[:-1]
    return numpy.flatnonzero(new)


def decide(column, events=False, keep=True):
    """(The decisions of one partition of keys (joined() columns): every
    occurrence of a key is here, or was before it among the `earlier` rows,
    so the first by (input, order) is first over all the inputs; with
    `keep`, the rows of each key's first reading, else None.) (A row read
    again inside a piece has the highest order, after the piece's own first
    reading of it; the earlier rows are of inputs before these, and decided
    already.)"""
    if not len(column["hash"]):
        return empty(), ({name: values for name, values in column.items() if name != "earlier"}
                         if keep else None)
    at, starts = _first_reading(column)
    winner = at[starts]
    seen = ({name: values[winner] for name, values in column.items() if name != "earlier"}
            if keep else None)
    loser = at[~starts]
    origin = winner[numpy.cumsum(starts) - 1][~starts]
    winner = winner[~column["earlier"][winner]]
    place = column["rpiece"].astype("uint64") << numpy.uint64(32) | column["entry"]
    kept = column["kept"]
    parts = []

    inputs, by_input = numpy.unique(place[winner], return_inverse=True)
    parts.append(_decided(INPUT, inputs, n=numpy.bincount(by_input, minlength=len(inputs)),
                          a=numpy.bincount(by_input[kept[winner] == 0], minlength=len(inputs))))

    shown = winner[kept[winner] != 0]
    if len(shown):
        rows = shown[numpy.lexsort((column["group"][shown], place[shown]))]
        first = _runs(place[rows], column["group"][rows])
        times = column["time"][rows]
        parts.append(_decided(ROW, place[rows][first], column["group"][rows][first],
                              numpy.diff(numpy.append(first, len(rows))),
                              numpy.minimum.reduceat(times, first),
                              numpy.maximum.reduceat(times, first)))

    if len(loser):
        found = numpy.lexsort((place[origin], column["input"][origin], place[loser]))
        duplicate, read_in, from_place = place[loser][found], column["input"][origin][found], \
            place[origin][found]
        first = _runs(duplicate, read_in, from_place)
        parts.append(_decided(ORIGIN, duplicate[first], read_in[first],
                              numpy.diff(numpy.append(first, len(found))),
                              from_place[first] >> numpy.uint64(32),
                              from_place[first] & numpy.uint64(0xFFFFFFFF)))

    if events:
        parts.append(_decided(EVENT, place[shown], a=column["order"][shown].astype("int64")))
    return numpy.concatenate(parts), seen


def for_piece(decided, inputs):
    """A render piece's decisions, summed over the partitions they came from:
    (decoded, filtered, duplicates per input; the rows' columns; the origins
    of its inputs' duplicates as (entry, render piece, entry there), by input
    and in the inputs' order)."""
    decoded = numpy.zeros(inputs, dtype="uint64")
    filtered = numpy.zeros(inputs, dtype="uint64")
    duplicates = numpy.zeros(inputs, dtype="uint64")
    firsts = decided[decided["what"] == INPUT]
    numpy.add.at(decoded, firsts["entry"], firsts["n"].astype("uint64"))
    numpy.add.at(filtered, firsts["entry"], firsts["a"].astype("uint64"))
    found = decided[decided["what"] == ORIGIN]
    found = found[numpy.lexsort((found["b"], found["a"], found["group"], found["entry"]))]
    numpy.add.at(duplicates, found["entry"], found["n"].astype("uint64"))
    first = _runs(found["entry"], found["group"], found["a"], found["b"]) if len(found) else []
    origins = [(int(found["entry"][at]), int(found["a"][at]), int(found["b"][at])) for at in first]
    rows = decided[decided["what"] == ROW]
    rows = rows[numpy.lexsort((rows["group"], rows["entry"]))]
    if len(rows):
        first = _runs(rows["entry"], rows["group"])
        columns = (rows["entry"][first], rows["group"][first],
                   numpy.add.reduceat(rows["n"], first).astype("uint64"),
                   numpy.minimum.reduceat(rows["a"], first),
                   numpy.maximum.reduceat(rows["b"], first))
    else:
        columns = (numpy.empty(0, "uint32"), numpy.empty(0, "uint64"), numpy.empty(0, "uint64"),
                   numpy.empty(0, "int64"), numpy.empty(0, "int64"))
    return (decoded, filtered, duplicates), columns, origins


def event_orders(decided, entry=0):
    """The orders of the events of an input that belong in the output."""
    chosen = decided[(decided["what"] == EVENT) & (decided["entry"] == entry)]
    return set(chosen["a"].tolist())
