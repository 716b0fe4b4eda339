#!/usr/bin/env bash
# The main job: install what is missing, build, decode the example records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/build/dev/examples/print_events" "$@"
