#!/usr/bin/env bash
# The main job: install what it needs (scripts/deps/core.txt) when missing,
# build the host tool, decode the sample event log (or the logs and options
# given) with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" core
"$root/scripts/build.sh" dev zivirozo_cli
[ $# -gt 0 ] || set -- "$root/examples/system-sample.evtx"
exec "$root/build/dev/tools/zivirozo/zivirozo" "$@"
