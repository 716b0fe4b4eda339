#!/usr/bin/env bash
# The log library on Windows: examples/list_adapter_events.cpp built with
# mingw-w64 (a Log's loop, in the caller's thread, where the toolchain has no
# threads) lists under Wine what the native build of it lists, line for line,
# for a generated .evtx and .evt log.
#
#   log_example_under_wine.sh RUN_UNDER_WINE PREFIX NATIVE_EXAMPLE WINDOWS_EXAMPLE MKLOG WORKDIR
set -uo pipefail

run_under_wine=$1 prefix=$2 native=$3 windows=$4 mklog=$5 work=$6
failures=0
fail() {
    echo "log_example_under_wine: FAILED: $*" >&2
    failures=$((failures + 1))
}

mkdir -p "$work"
for log in big.evtx big.evt; do
    "$mklog" -n 5000 -s 4 --first-record 4294967000 "$work/$log" || { fail "cannot write $log"; continue; }
    "$native" "$work/$log" >"$work/$log.native" 2>"$work/$log.native.err" ||
        fail "the native example failed on $log: $(cat "$work/$log.native.err")"
    "$run_under_wine" run "$prefix" x64 "$windows" "$work/$log" >"$work/$log.wine" 2>"$work/$log.wine.err" ||
        fail "the Windows example failed on $log: $(cat "$work/$log.wine.err")"
    # The Windows C library writes text with CRLF line ends.
    tr -d '\r' <"$work/$log.wine" >"$work/$log.wine.lf"
    lines=$(wc -l <"$work/$log.native")
    if [ "$lines" -lt 100 ]; then
        fail "$log: the native example listed $lines adapter events"
    elif ! cmp -s "$work/$log.native" "$work/$log.wine.lf"; then
        fail "$log: the Windows example lists otherwise (diff $work/$log.native $work/$log.wine.lf)"
    else
        echo "ok: $log: $lines adapter events listed alike"
    fi
done
exit $((failures > 0))
