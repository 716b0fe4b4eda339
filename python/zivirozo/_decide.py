"""Duplicates decided where the keys live: each of zivirozo.dask's reading
tasks splits its decoded events' keys (numpy columns) by the whole key's hash
into one bucket per partition, a partition's task joins its bucket of every
reading task, and says which occurrence of a key comes first in the inputs'
order. What comes back is small: per input, the events first read there and
left out by the filters, the duplicates and where they were read before, and
the summary rows' counts and times, as pandas frames by render piece.

These functions run in tasks on the workers."""

import numpy
import pandas

# What tells an event from another (DuplicateKey's members).
KEY = ["hash", "time_generated", "time_written", "record_number", "event_id"]

# The columns of a piece's keys: PartialSummary.keys() and the render piece
# whose input read them.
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
    "read_again": "uint8",
    "rpiece": "int64",
}

# A decision: `what` says which of these rows it is, for the input `entry` of
# the render piece `rpiece`.
#   INPUT   n: events first read there, a: of those left out by the filters
#   ROW     group, n: events, a: first seen, b: last seen
#   ORIGIN  group: the origin's place among the inputs, n: duplicates read
#           before there, a and b: the origin's render piece and entry
#   EVENT   a: the order (range << 32 | ordinal) of an event to write out
INPUT, ROW, ORIGIN, EVENT = 0, 1, 2, 3
DECIDED_COLUMNS = {
    "rpiece": "int64",
    "entry": "uint32",
    "what": "int8",
    "group": "uint64",
    "n": "int64",
    "a": "int64",
    "b": "int64",
}


def buckets(columns, rpiece, partitions):
    """A piece's keys (PartialSummary.keys()) with their render piece, split
    into `partitions` buckets of columns: every reading of a key in the same
    bucket, whichever piece read it."""
    columns["rpiece"] = numpy.full(len(columns["hash"]), rpiece, dtype="int64")
    if partitions == 1:
        return (columns,)
    # A 16-bit bucket number sorts by radix, in one pass.
    bucket = (_mixed(columns) % numpy.uint64(partitions)).astype("uint16")
    at = numpy.argsort(bucket, kind="stable")
    bounds = numpy.searchsorted(bucket[at], numpy.arange(1, partitions))
    split = {name: numpy.split(values[at], bounds) for name, values in columns.items()}
    return tuple({name: split[name][p] for name in split} for p in range(partitions))


def _mixed(columns):
    # The whole key: the hash alone is of the event's data and names, which an
    # event repeated at another time shares.
    mixed = columns["hash"].astype("uint64")
    for name, factor in (("time_generated", 0x9E3779B97F4A7C15), ("time_written", 0xC2B2AE3D27D4EB4F),
                         ("record_number", 0x165667B19E3779F9), ("event_id", 0x27D4EB2F165667C5)):
        mixed = (mixed ^ columns[name].astype("uint64")) * numpy.uint64(factor)
    return mixed ^ (mixed >> numpy.uint64(29))


def joined(parts):
    """The buckets of one partition, from every reading task, as one set of columns."""
    return {name: numpy.concatenate([part[name] for part in parts]).astype(dtype, copy=False)
            for name, dtype in KEY_COLUMNS.items()}


def decide_by_piece(parts, events=False):
    """decide() of one partition's buckets, as {render piece: its decisions}."""
    decided = decide(joined(parts), events)
    return {int(rpiece): rows for rpiece, rows in decided.groupby("rpiece", sort=False)}


def piece_rows(partitions, rpiece):
    """A render piece's decisions, from every partition's {render piece: decisions}."""
    own = [part[rpiece] for part in partitions if rpiece in part]
    return pandas.concat(own, ignore_index=True) if own else empty(DECIDED_COLUMNS)


def empty(columns):
    return pandas.DataFrame({name: pandas.Series([], dtype=dtype) for name, dtype in columns.items()})


def _decided(what, rpiece, entry, group=0, n=0, a=0, b=0):
    return pandas.DataFrame({
        "rpiece": rpiece, "entry": entry, "what": numpy.int8(what), "group": group,
        "n": n, "a": a, "b": b}).astype(DECIDED_COLUMNS, copy=False)


def decide(column, events=False):
    """The decisions of one partition of keys (columns of numpy arrays): every
    occurrence of a key is here, so the first by (input, order) is first over
    all the inputs."""
    if not len(column["hash"]):
        return empty(DECIDED_COLUMNS)
    # By key, then in the inputs' order: each key's first row is its first
    # reading (a row read again inside a piece has the highest order, after
    # the piece's own first reading of it).
    at = numpy.lexsort([column[name] for name in ("order", "input", *KEY[::-1])])
    same = numpy.ones(len(at) - 1, dtype=bool)
    for name in KEY:
        values = column[name][at]
        same &= values[1:] == values[:-1]
    starts = numpy.concatenate(([True], ~same))
    winner = at[starts]
    loser = at[~starts]
    origin = winner[numpy.cumsum(starts) - 1][~starts]
    rpiece, entry, kept = column["rpiece"], column["entry"], column["kept"]
    parts = []

    firsts = pandas.DataFrame({"rpiece": rpiece[winner], "entry": entry[winner],
                               "left": kept[winner] == 0})
    per_input = firsts.groupby(["rpiece", "entry"], sort=False)["left"].agg(["size", "sum"]).reset_index()
    parts.append(_decided(INPUT, per_input["rpiece"], per_input["entry"], n=per_input["size"],
                          a=per_input["sum"]))

    shown = winner[kept[winner] != 0]
    rows = pandas.DataFrame({"rpiece": rpiece[shown], "entry": entry[shown],
                             "group": column["group"][shown], "time": column["time"][shown]})
    rows = rows.groupby(["rpiece", "entry", "group"], sort=False)["time"].agg(
        ["size", "min", "max"]).reset_index()
    parts.append(_decided(ROW, rows["rpiece"], rows["entry"], rows["group"], rows["size"],
                          rows["min"], rows["max"]))

    if len(loser):
        found = pandas.DataFrame({"rpiece": rpiece[loser], "entry": entry[loser],
                                  "o_input": column["input"][origin],
                                  "o_rpiece": rpiece[origin], "o_entry": entry[origin]})
        origins = found.groupby(["rpiece", "entry", "o_input", "o_rpiece", "o_entry"],
                                sort=False).size().reset_index(name="n")
        parts.append(_decided(ORIGIN, origins["rpiece"], origins["entry"], origins["o_input"],
                              origins["n"], origins["o_rpiece"], origins["o_entry"]))

    if events:
        parts.append(_decided(EVENT, rpiece[shown], entry[shown],
                              a=column["order"][shown].astype("int64")))
    return pandas.concat(parts, ignore_index=True)


def for_piece(decided, inputs):
    """A render piece's decisions, summed over the partitions they came from:
    (decoded, filtered, duplicates per input; the rows' columns; each input's
    origins as (place, render piece, entry), in the inputs' order)."""
    decoded = numpy.zeros(inputs, dtype="uint64")
    filtered = numpy.zeros(inputs, dtype="uint64")
    duplicates = numpy.zeros(inputs, dtype="uint64")
    firsts = decided[decided["what"] == INPUT]
    numpy.add.at(decoded, firsts["entry"].to_numpy(), firsts["n"].to_numpy().astype("uint64"))
    numpy.add.at(filtered, firsts["entry"].to_numpy(), firsts["a"].to_numpy().astype("uint64"))
    origins = decided[decided["what"] == ORIGIN].groupby(
        ["entry", "group", "a", "b"], sort=True)["n"].sum().reset_index()
    numpy.add.at(duplicates, origins["entry"].to_numpy(), origins["n"].to_numpy().astype("uint64"))
    by_input = [[] for _ in range(inputs)]
    for entry, place, rpiece, at in zip(origins["entry"], origins["group"], origins["a"], origins["b"]):
        by_input[entry].append((int(place), int(rpiece), int(at)))
    rows = decided[decided["what"] == ROW].groupby(["entry", "group"], sort=False).agg(
        n=("n", "sum"), a=("a", "min"), b=("b", "max")).reset_index()
    columns = (rows["entry"].to_numpy("uint32"), rows["group"].to_numpy("uint64"),
               rows["n"].to_numpy("uint64"), rows["a"].to_numpy("int64"), rows["b"].to_numpy("int64"))
    return (decoded, filtered, duplicates), columns, by_input


def event_orders(decided, entry=0):
    """The orders of the events of an input that belong in the output."""
    chosen = decided[(decided["what"] == EVENT) & (decided["entry"] == entry)]
    return set(chosen["a"].tolist())
