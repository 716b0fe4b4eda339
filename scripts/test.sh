#!/usr/bin/env bash
# The whole test suite: install what is missing, then build and run every
# stage; any failing stage fails the run. It ends with each stage's time.
#   ZIVIROZO_FUZZ_SECONDS   time per fuzz target (default 25; eleven targets)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
. "$root/scripts/lib/stages.sh"
. "$root/scripts/lib/compiler-cache.sh"
"$root/scripts/install-deps.sh"

stage "developer build"
"$root/scripts/build.sh" dev
ctest --test-dir "$root/build/dev" --output-on-failure --parallel "$jobs"

stage "the Python package"
# The extension of the developer build, imported from build/dev/python, and the
# tool and log writers of the same build to compare with. pytest's exit code 5
# (no test collected) fails the stage as any other failure does. Each test's
# time limit is in pyproject.toml.
"$root/scripts/build.sh" dev zivirozo_python
(cd "$root" && PYTHONPATH="$root/build/dev/python" ZIVIROZO_BUILD_DIR="$root/build/dev" \
  PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -p no:cacheprovider --durations=10 python/tests)

stage "address and undefined-behaviour sanitizers"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer-suppressions.txt"
"$root/scripts/build.sh" asan
ctest --test-dir "$root/build/asan" --output-on-failure --parallel "$jobs"

stage "thread sanitizer"
# Only the two test programs that hold these tests.
"$root/scripts/build.sh" tsan zivirozo_tests zivirozo_logreader_tests
ctest --test-dir "$root/build/tsan" --output-on-failure --parallel "$jobs" \
  -R 'Concurrency|PosixExport|WriteFault|EvtxFile|EventStream|ThreadedRun|LogApi'

stage "the page in a browser"
"$root/scripts/build.sh" web
# No browser scenario may wait for ever: each test has ten minutes.
(cd "$root/web" && node --test --test-timeout=600000 tests/)

stage "fuzzing"
"$root/scripts/fuzz.sh" "${ZIVIROZO_FUZZ_SECONDS:-25}"
