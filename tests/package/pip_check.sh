#!/usr/bin/env bash
# `pip install .` of the Python package from a copy of the source tree, into a
# venv of Debian's python3 that sees Debian's packages (setuptools, wheel), with
# no index: the build backend and the CMake build of the extension work
# offline. Then the package is imported from the venv, outside the source tree.
#
#   pip_check.sh SOURCE_DIR WORK_DIR BUILD_TOOL SAMPLE_LOG
set -euo pipefail
source=$1 work=$2 build_tool=$3 sample=$4

fail() {
    echo "pip_check: FAILED: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work/source"
# The sources without builds, history or npm's packages.
tar -C "$source" --exclude=./build --exclude=./.git --exclude=./web/node_modules \
    --exclude='./python/*.egg-info' -cf - . | tar -C "$work/source" -xf -
/usr/bin/python3 -m venv --system-site-packages "$work/venv" || fail "python3 -m venv failed"
(cd "$work" && CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} \
    "$work/venv/bin/python" -m pip install --no-build-isolation --no-index "$work/source" \
    >"$work/pip.log" 2>&1) || fail "pip install failed: $(tail -n 30 "$work/pip.log")"
site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["platlib"])')
[ -f "$site/zivirozo/__init__.pyi" ] && [ -f "$site/zivirozo/py.typed" ] ||
    fail "the type stubs were not installed in $site/zivirozo"
(cd "$work" && "$work/venv/bin/python" "$source/tests/package/python_check.py" "$site" \
    "$build_tool" "$sample") || fail "the package installed by pip does not work"
