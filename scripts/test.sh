#!/usr/bin/env bash
# The whole test suite: install what is missing, then build and run every
# stage; any failing stage fails the run.
#   ZIVIROZO_FUZZ_SECONDS   time per fuzz target (default 25; eleven targets)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh"

echo "== tests: developer build"
"$root/scripts/build.sh" dev
ctest --test-dir "$root/build/dev" --output-on-failure --parallel "$jobs"

echo "== tests: the Python package"
# The extension of the developer build, imported from build/dev/python, and the
# tool and log writers of the same build to compare with. pytest's exit code 5
# (no test collected) fails the stage as any other failure does.
"$root/scripts/build.sh" dev zivirozo_python
(cd "$root" && PYTHONPATH="$root/build/dev/python" ZIVIROZO_BUILD_DIR="$root/build/dev" \
  PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -p no:cacheprovider python/tests)

echo "== tests: address and undefined-behaviour sanitizers"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer-suppressions.txt"
"$root/scripts/build.sh" asan
ctest --test-dir "$root/build/asan" --output-on-failure --parallel "$jobs"

echo "== tests: thread sanitizer"
"$root/scripts/build.sh" tsan
ctest --test-dir "$root/build/tsan" --output-on-failure --parallel "$jobs" \
  -R 'Concurrency|PosixExport|WriteFault|EvtxFile|EventStream'

echo "== tests: the page in a browser"
"$root/scripts/build.sh" web
(cd "$root/web" && node --test tests/)

echo "== fuzzing"
"$root/scripts/fuzz.sh" "${ZIVIROZO_FUZZ_SECONDS:-25}"
