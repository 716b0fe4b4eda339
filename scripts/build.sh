#!/usr/bin/env bash
# Configures (once) and builds the developer build in build/dev.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/dev"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZIVIROZO_WARNINGS_AS_ERRORS=ON
fi
cmake --build "$build" --parallel "$(nproc)"
