"""What the Python benchmarks share: a build's programs, the logs they write
with zivirozo-mklog (kept between runs), and the timing of an action over
several runs. Imported from beside them (python3 puts the script's folder
first on sys.path)."""

import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
RELEASE = ROOT / "build" / "release"


class Build:
    """A build's folder and the programs the benchmarks run from it."""

    def __init__(self, folder):
        self.folder = Path(folder).resolve()
        self.tool = self.folder / "tools" / "zivirozo" / "zivirozo"
        self.mklog = self.folder / "tools" / "logwriter" / "zivirozo-mklog"
        self.python = self.folder / "python"

    def log(self, path, records, seed=1, *options):
        """The log at `path` (its format by its extension), written once."""
        path = Path(path)
        if not path.exists():
            path.parent.mkdir(parents=True, exist_ok=True)
            subprocess.run([self.mklog, "-n", str(records), "-s", str(seed), *options, path],
                           check=True, stdout=subprocess.DEVNULL)
        return path


def times(action, runs):
    """The wall time of each of `runs` calls of `action`, in seconds."""
    out = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        out.append(time.perf_counter() - start)
    return out
