#!/usr/bin/env bash
# The main job: install what is missing, build, decode the sample event log
# (or the logs and options given) with the host tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
[ $# -gt 0 ] || set -- "$root/examples/system-sample.evtx"
exec "$root/build/dev/tools/zivirozo/zivirozo" "$@"
