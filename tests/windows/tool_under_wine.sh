#!/usr/bin/env bash
# zivirozo.exe under Wine against the native tool on the same inputs: a file
# of ANSI event log records and an .evt log written by zivirozo-mklog (each
# from a file and from standard input) and a data section given as hex must
# give the same bytes with --crlf, and the same text with CRLF line ends
# without it; and so must .evtx logs, the example and a generated one. The
# live event log, which Wine keeps empty, must be read as one that holds no
# records.
#
#   tool_under_wine.sh RUN_UNDER_WINE PREFIX NATIVE_TOOL WINDOWS_TOOL RECORD_WRITER MKLOG EVTX WORKDIR
set -uo pipefail

run_under_wine=$1 prefix=$2 native=$3 windows=$4 record_writer=$5 mklog=$6 evtx=$7 work=$8
failures=0

fail() {
    echo "tool_under_wine: FAILED: $*" >&2
    failures=$((failures + 1))
}

# Runs the Windows tool; its standard output goes to "$1", its standard error
# to "$1.err", and its exit code is left in $status.
wine_tool() {
    local out=$1
    shift
    status=0
    "$run_under_wine" run "$prefix" x64 "$windows" "$@" >"$out" 2>"$out.err" || status=$?
    if grep -q "run_under_wine: FAILED" "$out.err"; then
        cat "$out.err" >&2
        echo "tool_under_wine: FAILED: Wine cannot run $windows" >&2
        exit 1
    fi
}

# Compares two outputs byte for byte, and insists they hold decoded records.
same_output() {
    local what=$1 expected=$2 actual=$3 header=$4
    if ! grep -q "$header" "$expected"; then
        fail "$what: the native tool decoded nothing ($expected)"
    elif ! cmp "$expected" "$actual"; then
        fail "$what: zivirozo.exe wrote other bytes than the native tool (diff $expected $actual)"
    else
        echo "ok: $what ($(wc -c <"$actual") bytes alike)"
    fi
}

mkdir -p "$work"
records=$work/records.bin
"$record_writer" "$records" 300 7 || { fail "cannot write $records"; exit 1; }

# Records from a file and from standard input, every record listed.
"$native" --crlf --all "$records" >"$work/native-crlf.out" 2>"$work/native-crlf.err" ||
    fail "the native tool failed on $records: $(cat "$work/native-crlf.err")"
wine_tool "$work/wine-crlf.out" --crlf --all "$records"
[ "$status" -eq 0 ] || fail "zivirozo.exe exited with $status on $records: $(cat "$work/wine-crlf.out.err")"
same_output "ANSI records, --crlf" "$work/native-crlf.out" "$work/wine-crlf.out" "^Record "
wine_tool "$work/wine-stdin.out" --crlf --all - <"$records"
[ "$status" -eq 0 ] || fail "zivirozo.exe exited with $status on standard input"
same_output "ANSI records on standard input, --crlf" "$work/native-crlf.out" "$work/wine-stdin.out" "^Record "

# Text output: the native tool's lines with the platform's CRLF line ends.
"$native" "$records" 2>/dev/null | sed 's/$/\r/' >"$work/native-text.out"
wine_tool "$work/wine-text.out" "$records"
same_output "ANSI records, text" "$work/native-text.out" "$work/wine-text.out" "^Record "

# A legacy event log (.evt), read by our own reader on both platforms.
evt=$work/system.evt
"$mklog" -n 2000 -s 3 "$evt" || fail "cannot write $evt"
"$native" --crlf --all "$evt" >"$work/native-evt.out" 2>"$work/native-evt.err" ||
    fail "the native tool failed on $evt: $(cat "$work/native-evt.err")"
wine_tool "$work/wine-evt.out" --crlf --all "$evt"
[ "$status" -eq 0 ] || fail "zivirozo.exe exited with $status on $evt: $(cat "$work/wine-evt.out.err")"
same_output ".evt, --crlf" "$work/native-evt.out" "$work/wine-evt.out" "^Record "
wine_tool "$work/wine-evt-stdin.out" --crlf --all - <"$evt"
[ "$status" -eq 0 ] || fail "zivirozo.exe exited with $status on $evt from standard input"
same_output ".evt on standard input, --crlf" "$work/native-evt.out" "$work/wine-evt-stdin.out" "^Record "
"$native" "$evt" 2>/dev/null | sed 's/$/\r/' >"$work/native-evt-text.out"
wine_tool "$work/wine-evt-text.out" "$evt"
same_output ".evt, text" "$work/native-evt-text.out" "$work/wine-evt-text.out" "^Record "

# One data section as hex, in Event Viewer's byte view.
hex='0000: 00 00 10 00 00 00 00 00   ........
0008: 00 00 00 00 0B 00 04 C0   ........
0010: 10 00 00 00 00 00 00 00   ........
0018: 00 00 00 00 00 00 00 00   ........
0020: 00 00 00 00 00 00 00 00   ........
0028: 00 00 00 00 03 00 00 00   ........
0030: 00 00 00 00 01 00 05 F0   ........'
data_options=(--crlf --source Tessvik --string '\Device\RaidPort0' --data "$hex")
"$native" "${data_options[@]}" >"$work/native-data.out" 2>/dev/null ||
    fail "the native tool failed on --data"
wine_tool "$work/wine-data.out" "${data_options[@]}"
[ "$status" -eq 0 ] || fail "zivirozo.exe exited with $status on --data"
same_output "--data hex, --crlf" "$work/native-data.out" "$work/wine-data.out" "^Event data"

# Windows XML event logs (.evtx), read by our own reader on both platforms:
# the example log and a generated one.
logs=("$evtx" "$work/system.evtx")
"$mklog" -n 2000 -s 5 "$work/system.evtx" || fail "cannot write $work/system.evtx"
for log in "${logs[@]}"; do
    name=$(basename "$log")
    "$native" --crlf --all "$log" >"$work/native-$name.out" 2>"$work/native-$name.err" ||
        fail "the native tool failed on $log: $(cat "$work/native-$name.err")"
    wine_tool "$work/wine-$name.out" --crlf --all "$log"
    [ "$status" -eq 0 ] || fail "zivirozo.exe exited with $status on $log: $(cat "$work/wine-$name.out.err")"
    same_output "$name, --crlf" "$work/native-$name.out" "$work/wine-$name.out" "^Record "
done
"$native" "$work/system.evtx" 2>/dev/null | sed 's/$/\r/' >"$work/native-evtx-text.out"
wine_tool "$work/wine-evtx-text.out" "$work/system.evtx"
same_output ".evtx, text" "$work/native-evtx-text.out" "$work/wine-evtx-text.out" "^Record "

# A reader that goes away ends the run quietly with exit code 0, as on Linux
# (the C runtime reports the closed pipe as EINVAL); a full disk still fails.
big=$work/big-records.bin
"$record_writer" "$big" 20000 7 || { fail "cannot write $big"; exit 1; }
"$run_under_wine" run "$prefix" x64 "$windows" "$big" 2>"$work/wine-pipe.err" |
    head -n 1 >"$work/wine-pipe.out"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] || grep -q "^zivirozo:" "$work/wine-pipe.err"; then
    fail "zivirozo.exe | head -n 1: exit $status: $(grep "^zivirozo:" "$work/wine-pipe.err")"
elif ! grep -q "^Record " "$work/wine-pipe.out"; then
    fail "zivirozo.exe | head -n 1 printed no record"
else
    echo "ok: zivirozo.exe | head -n 1: exit 0, nothing on standard error"
fi
status=0
"$run_under_wine" run "$prefix" x64 "$windows" "$big" >/dev/full 2>"$work/wine-full.err" || status=$?
if [ "$status" -ne 1 ] || ! grep -q "^zivirozo: cannot write the output" "$work/wine-full.err"; then
    fail "zivirozo.exe >/dev/full: exit $status: $(grep "^zivirozo:" "$work/wine-full.err")"
else
    echo "ok: zivirozo.exe >/dev/full: $(grep "^zivirozo: cannot write" "$work/wine-full.err")"
fi

# The live System log: Wine's event log service holds no records, so this
# proves the empty path; the record walk is the ANSI records' one, above.
wine_tool "$work/wine-live.out" --live --summary
if [ "$status" -ne 0 ]; then
    fail "zivirozo.exe --live exited with $status: $(cat "$work/wine-live.out.err")"
elif ! grep -q "^Summary of System event log: no adapter events" "$work/wine-live.out"; then
    fail "zivirozo.exe --live --summary gave no empty summary: $(cat "$work/wine-live.out")"
elif ! grep -q "System event log: the event log holds no records" "$work/wine-live.out.err" ||
    ! grep -q "System event log: 0 records read, 0 decoded" "$work/wine-live.out.err"; then
    fail "zivirozo.exe --live did not say the log holds no records: $(cat "$work/wine-live.out.err")"
else
    echo "ok: --live: $(head -n 1 "$work/wine-live.out.err")"
fi

# A file named System in the current folder leaves --live system the log's
# name: the log is read, not refused as a file given to --live. The name is
# in lower case so that the runner, which gives Wine the full path of any
# argument that is a file here, leaves it alone; Windows finds both the file
# and the log whatever the case.
mkdir -p "$work/folder-with-System"
echo "not read" >"$work/folder-with-System/System"
pushd "$work/folder-with-System" >/dev/null || fail "cannot enter $work/folder-with-System"
wine_tool "$work/wine-live-named.out" --live system --summary
popd >/dev/null || true
if [ "$status" -ne 0 ] || ! grep -qi "^Summary of System event log" "$work/wine-live-named.out"; then
    fail "zivirozo.exe --live system beside a file named System: exit $status: $(cat "$work/wine-live-named.out.err")"
else
    echo "ok: --live system beside a file named System reads the log"
fi

# The help says what this build does: it refuses bundles and reads the live
# log, and offers no bundle as an input.
wine_tool "$work/wine-help.out" --help
help=$(tr -d '\r' <"$work/wine-help.out")
if [ "$status" -ne 0 ]; then
    fail "zivirozo.exe --help exited with $status"
elif grep -q "also inside gzip\|event logs or bundles" <<<"$help"; then
    fail "zivirozo.exe --help offers the bundles this build refuses: $(grep -i bundle <<<"$help")"
elif ! grep -q "bundles are refused by this build" <<<"$help" ||
    ! grep -q "With --live, reads this machine's event log" <<<"$help"; then
    fail "zivirozo.exe --help does not say what this build does: $(head -n 8 <<<"$help")"
else
    echo "ok: --help: $(grep "refused by this build" <<<"$help")"
fi

[ "$failures" -eq 0 ] || exit 1
