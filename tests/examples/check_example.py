"""Runs one program of examples/ on a generated log and compares what it
prints with the tool's answer for the same log (its JSON Lines).

    check_example.py --tool ZIVIROZO --mklog MKLOG --work DIR list PROGRAM
    check_example.py ... decode PROGRAM
    check_example.py ... pandas SCRIPT
"""
import argparse
import collections
import json
import os
import subprocess
import sys


def tool_events(args, log):
    out = subprocess.run([args.tool, "-q", "--format", "json", log], check=True,
                         capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def listed(events):
    return "".join(f"{e['record']}\t{e['time']}\t{e['family']}\t{e['adapter'] or '-'}\t{e['kind']}\n"
                   for e in events)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--mklog", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("example", choices=["list", "decode", "pandas"])
    parser.add_argument("program")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    # Record numbers past 32 bits, both families, several chunks.
    log = os.path.join(args.work, f"{args.example}.evtx")
    subprocess.run([args.mklog, "-n", "3000", "-s", "11", "--first-record", "5000000000", log],
                   check=True)
    events = tool_events(args, log)
    families = {e["family"] for e in events}
    if families != {"Halvoren", "Tessvik"}:
        sys.exit(f"the generated log should hold both families, holds {families}")

    if args.example == "list":
        got = subprocess.run([args.program, log], check=True, capture_output=True,
                             text=True).stdout
        expected = listed(events)
    elif args.example == "decode":
        lines = "".join("\t".join([e["source"], str(e["event_id"]), e["data"], *e["strings"]]) + "\n"
                        for e in events)
        got = subprocess.run([args.program], input=lines, check=True, capture_output=True,
                             text=True).stdout
        expected = "".join(f"line {n}: {e['kind']}\n{e['text']}\n"
                           for n, e in enumerate(events, start=1))
    else:
        got = subprocess.run([sys.executable, args.program, log], check=True,
                             capture_output=True, text=True).stdout
        counts = collections.Counter((e["family"], e["kind"]) for e in events)
        expected = "".join(f"{counts[key]}\t{key[0]}\t{key[1]}\n" for key in sorted(counts))

    if got != expected:
        got_lines, expected_lines = got.splitlines(), expected.splitlines()
        for n, (g, e) in enumerate(zip(got_lines, expected_lines), start=1):
            if g != e:
                sys.exit(f"line {n}: printed {g!r}, the tool's answer {e!r}")
        sys.exit(f"printed {len(got_lines)} lines, the tool's answer has {len(expected_lines)}")
    print(f"{args.example}: {len(expected.splitlines())} lines, as the tool answers "
          f"({len(events)} adapter events)")


if __name__ == "__main__":
    main()
