"""The adapter events of event logs counted by family and kind, with pandas:
a DataFrame of every decoded event (zivirozo.to_pandas), grouped.

    python3 group_by_kind.py LOG...
"""
import sys

import zivirozo


def main(paths):
    events = zivirozo.to_pandas(paths)
    counts = events.groupby(["family", "kind"], observed=True).size()
    for (family, kind), count in counts.sort_index().items():
        print(f"{count}\t{family}\t{kind}")


if __name__ == "__main__":
    main(sys.argv[1:])
