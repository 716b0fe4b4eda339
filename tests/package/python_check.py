"""The Python package as its users meet it once installed: imported from
PACKAGE_DIR (not from the source or the build tree), giving for every record
of the sample log the object the build's tool prints.

    python_check.py PACKAGE_DIR BUILD_TOOL SAMPLE_LOG
"""

import json
import subprocess
import sys
from pathlib import Path

package_dir, tool, sample = sys.argv[1:4]

import zivirozo  # noqa: E402  (after the arguments, for the message below)

where = Path(zivirozo.__file__).resolve().parent
if where != (Path(package_dir) / "zivirozo").resolve():
    sys.exit(f"python_check: FAILED: zivirozo was imported from {where}, not {package_dir}")
printed = subprocess.run(
    [tool, "--format", "json", "--all", sample], capture_output=True, check=True
).stdout
expected = [json.loads(line) for line in printed.splitlines()]
events = [json.loads(event.as_json()) for event in zivirozo.read(sample, all=True)]
if events != expected or not any(event["decoded"] for event in events):
    sys.exit(f"python_check: FAILED: the package's events of {sample} differ from the tool's")
print(
    f"ok: zivirozo {zivirozo.__version__} imported from {where}: "
    f"{sum(event['decoded'] for event in events)} adapter events in {len(events)} records, "
    "as the tool prints them"
)
