"""zivirozo-fleet: the overview of a fleet's logs, computed on a Dask cluster.

Prints what ``zivirozo --summary`` prints for the same inputs; the problems,
notes and counts go to standard error, as the tool's do, and the exit code is
the tool's (0 complete, 1 an input not read, 2 a usage error, 3 damaged).
"""

import argparse
import logging
import os
import sys
import warnings

from . import __version__, _zivirozo

PROGRAM = "zivirozo-fleet"
# The tool's options that a fleet run has, from the log library's option table.
_RUN_ROWS = [row for row in _zivirozo.option_table() if "fleet" in row["fronts"]]
# How long a scheduler that does not answer is waited for.
CONNECT_SECONDS = 10


def _parser():
    parser = argparse.ArgumentParser(
        prog=PROGRAM,
        usage="%(prog)s [OPTIONS] INPUT...",
        description=(
            "Prints what `zivirozo --summary` prints for the inputs, computed on a Dask "
            "cluster: each input (or range of a large .evtx's chunks) read by a task on a "
            "worker, the partial summaries joined in the inputs' order."
        ),
        epilog=(
            "Every worker must see the inputs at the paths or URLs given. Without "
            "--scheduler a local cluster of one worker process per core is started. "
            "Exit codes: 0 every input read with nothing lost, 1 an input not read (or no "
            "scheduler), 2 a usage error, 3 an input damaged."
        ),
    )
    parser.add_argument("inputs", nargs="+", metavar="INPUT",
                        help="a log, a bundle, a glob pattern (quoted: '/cases/**/*.evtx') "
                             "or an fsspec URL")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the Dask scheduler to run on (tcp://host:8786)")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: the cores)")
    parser.add_argument("--format", choices=("text", "json"), default="text",
                        help="text (default) or json: JSON Lines, as the tool's --format json")
    parser.add_argument("--events", metavar="DIR",
                        help="also write the decoded events as JSON Lines, one file per input "
                             "(events-NNNNN.jsonl in the inputs' order)")
    # The run's options, as the tool has them: the log library's option table
    # checks their values once all are read.
    for row in _RUN_ROWS:
        parser.add_argument(row["name"], metavar=row["value_name"], help=row["help"],
                            **({"action": "append", "default": []} if row["repeatable"] else {}))
    parser.add_argument("--task-mb", type=float, metavar="MB",
                        help="the input one task reads: small inputs in batches of about MB "
                             "MiB, a large local .evtx in ranges of about MB MiB (default: "
                             "each worker's share, 16 to 256; 0: one input a task)")
    parser.add_argument("--range-chunks", type=int, metavar="N",
                        help="read a local .evtx of more than N chunks in ranges of N chunks, "
                             "whatever --task-mb says (0: never split a log)")
    parser.add_argument("-q", "--quiet", action="store_true",
                        help="no notes and no counts on standard error")
    parser.add_argument("--version", action="version", version=f"{PROGRAM} {__version__}")
    return parser


def _run_options(parser, args):
    """The run's options from the arguments, by the log library's rules and words."""
    given = {row["name"]: getattr(args, row["name"][2:].replace("-", "_")) for row in _RUN_ROWS}
    try:
        return _zivirozo.run_options(given, "command line")
    except (ValueError, TypeError) as error:
        parser.error(str(error))


def _connect(address, workers):
    """The client, and the local cluster it runs on when no address was given."""
    from distributed import Client, LocalCluster

    # Dask's own log lines would mix with the tool's messages.
    logging.getLogger("distributed").setLevel(logging.ERROR)
    if address:
        return Client(address, timeout=f"{CONNECT_SECONDS}s"), None
    # Nor its warning that another cluster holds its HTTP port: it takes another.
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", message="Port .* is already in use")
        cluster = LocalCluster(
            n_workers=workers or os.cpu_count() or 1,
            threads_per_worker=1,
            processes=True,
            dashboard_address=None,
            host="127.0.0.1",
            silence_logs=logging.ERROR,
        )
    return Client(cluster), cluster


def _show_progress(futures):
    """A progress bar on standard error, when it is a terminal."""
    if not sys.stderr.isatty():
        return
    from distributed.diagnostics.progressbar import TextProgressBar

    class StderrBar(TextProgressBar):
        def _draw_bar(self, remaining, all, **kwargs):
            done = 1 - remaining / all if all else 1.0
            sys.stderr.write(f"\r{PROGRAM}: [{'#' * int(30 * done):<30}] {int(100 * done)}%")
            sys.stderr.flush()

        def _draw_stop(self, **kwargs):
            sys.stderr.write("\33[2K\r")
            sys.stderr.flush()

    StderrBar(futures, complete=True)


def _writer():
    """What writes standard output as the sections come: where the progress
    bar is drawn on the same terminal, its line is cleared first (it is drawn
    again at its next step)."""
    out = sys.stdout.buffer
    if not (sys.stderr.isatty() and sys.stdout.isatty()):
        return out.write

    def write(data):
        if not data:
            return
        sys.stderr.write("\33[2K\r")
        sys.stderr.flush()
        out.write(data)
        out.flush()

    return write


def _write_events(client, slots, items, options, directory, rendered_args, write):
    """Reads the inputs with their event lines, writes each input's kept events
    as its partition is done (each released once written), then the summary
    with `write` as it comes; returns its messages and exit code."""
    from distributed import as_completed

    from . import dask as fleet

    os.makedirs(directory, exist_ok=True)
    tasks, heads, decided = fleet._event_graph(items, options, fleet.FAN_IN,
                                               fleet.partitions_for(items, slots))
    rendered = fleet._rendered(tasks, heads, decided, items, *rendered_args)
    texts = tasks.delayed([tasks.add(_partition_text, head, decided[piece], piece)
                           for piece, head in enumerate(heads)])
    summary = client.compute(rendered.pieces)
    _show_progress(summary)
    futures = client.compute(texts)
    piece_of = {future.key: piece for piece, future in enumerate(futures)}
    del texts
    for future in as_completed(futures):
        path = os.path.join(directory, f"events-{piece_of[future.key]:05d}.jsonl")
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(future.result())
        future.release()
    futures.clear()
    return rendered.write(summary, write)


def _partition_text(head, partitions, rpiece):
    from . import _decide

    keep = _decide.event_orders(_decide.piece_rows(partitions, rpiece))
    return "".join(line for ordinal, line in head.event_lines() if ordinal in keep)


def main(argv=None):
    parser = _parser()
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers takes a count of 1 or more")
    if args.range_chunks is not None and args.range_chunks < 0:
        parser.error("--range-chunks takes a count of chunks, 0 or more")
    if args.task_mb is not None and args.task_mb < 0:
        parser.error("--task-mb takes a size in MiB, 0 or more")

    if "-" in args.inputs:
        parser.error("standard input ('-') cannot be read on a cluster: give a file "
                     "that every worker can read")

    from . import dask as fleet

    options = _run_options(parser, args)
    try:
        client, cluster = _connect(args.scheduler, args.workers)
    except (OSError, TimeoutError) as error:
        print(f"{PROGRAM}: cannot reach the scheduler at {args.scheduler}: {error}",
              file=sys.stderr)
        return 1
    # Listed by tasks on the cluster: the patterns globbed where the inputs are.
    # Asked once: each question is a round trip to the scheduler.
    slots = fleet._slots(client)
    items, unmatched = fleet.list_on_cluster(args.inputs, 2 * slots)
    for pattern in unmatched:
        print(f"{PROGRAM}: {pattern}: no file matches", file=sys.stderr)
    if not items:
        client.close()
        if cluster is not None:
            cluster.close()
        return 1
    rendered_args = (args.format == "json", args.quiet, options.filters)
    # Standard output is written as the inputs' sections come, in order.
    sys.stdout.flush()
    write = _writer()
    try:
        if args.events:
            messages, code = _write_events(client, slots, items, options, args.events,
                                           rendered_args, write)
        else:
            size = fleet.task_bytes(items, slots, args.task_mb)
            json, quiet, filters = rendered_args
            rendered = fleet.rendered_graph(
                items, options, filters=filters, json=json, quiet=quiet, task_size=size,
                fan_in=fleet.FAN_IN, range_chunks=args.range_chunks,
                partitions=fleet.partitions_for(items, slots, size))
            futures = client.compute(rendered.pieces)
            _show_progress(futures)
            messages, code = rendered.write(futures, write)
    finally:
        sys.stdout.flush()
        client.close()
        if cluster is not None:
            cluster.close()

    for message in messages:
        print(f"{PROGRAM}: {message}", file=sys.stderr)
    if unmatched and code == 0:
        code = 1
    return code


if __name__ == "__main__":
    sys.exit(main())
