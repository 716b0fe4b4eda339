#!/usr/bin/env bash
# zivirozo.exe under Wine with the names Windows users give it: folders and
# files named outside ASCII and outside the ANSI code page, a path past
# MAX_PATH, patterns the program expands itself, a pattern that matches
# nothing, a missing file, a folder, a log's file given to --live; then the
# console, which Wine draws on a terminal here. Redirected output must equal the native tool's byte for byte.
#
#   tool_paths_under_wine.sh RUN_UNDER_WINE PREFIX NATIVE_TOOL WINDOWS_TOOL
#                            RECORD_WRITER LOG_WRITER CODE_PAGE WORKDIR [ARCH]
#
# CODE_PAGE is console_code_page.exe of the cross build; ARCH is x64 (the
# default) or x86.
# The .evt and .evtx logs named outside ASCII must decode as the native tool
# decodes them.
set -uo pipefail

run_under_wine=$1 prefix=$2 native=$3 windows=$4 record_writer=$5 log_writer=$6 code_page=$7
work=$8 arch=${9:-x64}
failures=0
# Absolute, for the runs in other folders.
for program in run_under_wine prefix native windows record_writer log_writer code_page work; do
    printf -v "$program" '%s' "$(realpath -m "${!program}")"
done

# Wine passes the command line on in the terminal's character set.
export LC_ALL=C.UTF-8

fail() {
    echo "tool_paths_under_wine: FAILED: $*" >&2
    failures=$((failures + 1))
}

ok() { echo "ok: $*"; }

# The Windows form of a path under Wine's Z: drive, for names that do not
# exist (patterns); run_under_wine.sh turns existing ones into it itself.
dos_path() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

# Runs the Windows tool; standard output to "$1", standard error to "$1.err",
# the exit code in $status.
wine_tool() {
    local out=$1
    shift
    status=0
    "$run_under_wine" run "$prefix" "$arch" "$windows" "$@" >"$out" 2>"$out.err" || status=$?
    if grep -q "run_under_wine: FAILED" "$out.err"; then
        cat "$out.err" >&2
        echo "tool_paths_under_wine: FAILED: Wine cannot run $windows" >&2
        exit 1
    fi
}

# The native tool's --crlf output of FILE into OUT.
native_crlf() {
    "$native" --crlf "$1" >"$2" 2>"$2.err" || fail "the native tool failed on $1: $(cat "$2.err")"
    grep -q "^Record " "$2" || fail "the native tool decoded nothing in $1"
}

expect_status() {
    local what=$1 expected=$2 out=$3
    [ "$status" -eq "$expected" ] ||
        fail "$what: exit code $status, not $expected ($(head -c 400 "$out.err"))"
}

same_bytes() {
    local what=$1 expected=$2 actual=$3
    if cmp -s "$expected" "$actual"; then
        ok "$what ($(wc -c <"$actual") bytes alike)"
    else
        fail "$what: zivirozo.exe wrote other bytes than the native tool (diff $expected $actual)"
    fi
}

# Whether standard error names the input as the user typed it.
names_input() {
    local what=$1 typed=$2 out=$3
    grep -qF "zivirozo: $typed: " "$out.err" ||
        fail "$what: standard error does not name $typed as typed: $(head -c 400 "$out.err")"
}

rm -rf "$work"
folder="$work/Données ÿ"
mkdir -p "$folder"

# One log of ANSI records per name; the seed keeps their records apart.
write_records() { "$record_writer" "$1" 60 "$2" || { fail "cannot write $1"; exit 1; }; }

latin="$folder/Système José €.bin"
outside="$folder/Σύστημα 日志.bin"  # neither Greek nor CJK is in Windows-1252
long_folder="$folder"
while [ ${#long_folder} -lt 300 ]; do long_folder="$long_folder/sous-dossier très long é"; done
mkdir -p "$long_folder"
long="$long_folder/Système.bin"
write_records "$latin" 11
write_records "$outside" 12
write_records "$long" 13
[ ${#long} -gt 260 ] || fail "the long path is only ${#long} characters"

# Each name opened, the output exactly the native tool's, the summary naming it as typed.
for case in "name outside ASCII:$latin" "name outside the ANSI code page:$outside" \
    "path of ${#long} characters:$long"; do
    what=${case%%:*} file=${case#*:}
    native_crlf "$file" "$work/native.out"
    wine_tool "$work/wine.out" --crlf "$file"
    expect_status "$what" 0 "$work/wine.out"
    same_bytes "$what, --crlf" "$work/native.out" "$work/wine.out"
    names_input "$what" "$(dos_path "$file")" "$work/wine.out"
done

# Without --crlf: UTF-8 with CRLF line ends.
"$native" "$outside" 2>/dev/null | sed 's/$/\r/' >"$work/native-text.out"
wine_tool "$work/wine-text.out" "$outside"
same_bytes "name outside the ANSI code page, text" "$work/native-text.out" "$work/wine-text.out"

# A pattern over three logs, beside names it must not take: in name order
# (a, B, c: without case), each under the folder as typed.
three="$folder/trois"
mkdir -p "$three/d.bin"
write_records "$three/B.bin" 21
write_records "$three/a.bin" 22
write_records "$three/c.bin" 23
write_records "$three/a.bin.txt" 24
write_records "$three/notes.txt" 25
(cd "$three" && "$native" --crlf a.bin B.bin c.bin >"$work/native-three.out" 2>/dev/null) ||
    fail "the native tool failed on the three logs"
status=0
(cd "$three" && wine_tool "$work/wine-three.out" --crlf "*.bin" && exit "$status") || status=$?
[ "$status" -eq 0 ] || fail "*.bin in the current folder: exit code $status"
same_bytes "*.bin in the current folder, three logs in name order" \
    "$work/native-three.out" "$work/wine-three.out"

# Typed with its folder, in text output: the names in UTF-8 (with --crlf they
# are in Windows-1252, as the rest).
(cd "$three" && "$native" a.bin B.bin c.bin 2>/dev/null) | sed 's/$/\r/' >"$work/native-three-text.out"
pattern="$(dos_path "$three")\\*.BIN"
wine_tool "$work/wine-three-typed.out" "$pattern"
expect_status "$pattern" 0 "$work/wine-three-typed.out"
expected_headers=$(printf '==> %s <==\r\n' "$(dos_path "$three")\\"{a,B,c}.bin)
actual_headers=$(grep -a '^==> ' "$work/wine-three-typed.out")
if [ "$actual_headers" != "$expected_headers" ]; then
    fail "$pattern: the inputs were $actual_headers"
elif ! cmp -s <(grep -av '^==> ' "$work/native-three-text.out") \
    <(grep -av '^==> ' "$work/wine-three-typed.out"); then
    fail "$pattern: the records differ from the native tool's"
else
    ok "$pattern: a.bin, B.bin, c.bin under the folder as typed"
fi

# A pattern that matches nothing, alone and beside a file: named, exit code 1,
# the file still decoded.
nothing="$(dos_path "$folder")\\*.nothing"
wine_tool "$work/wine-nothing.out" "$nothing"
expect_status "a pattern matching nothing" 1 "$work/wine-nothing.out"
if ! grep -qF "zivirozo: $nothing: no file matches" "$work/wine-nothing.out.err"; then
    fail "a pattern matching nothing: no error naming it: $(cat "$work/wine-nothing.out.err")"
elif [ -s "$work/wine-nothing.out" ]; then
    fail "a pattern matching nothing: output written"
else
    ok "$nothing: $(head -n 1 "$work/wine-nothing.out.err")"
fi
native_crlf "$latin" "$work/native.out"
wine_tool "$work/wine-nothing-and-file.out" --crlf "$nothing" "$latin"
expect_status "a pattern matching nothing beside a file" 1 "$work/wine-nothing-and-file.out"
grep -av '^==> ' "$work/wine-nothing-and-file.out" >"$work/wine-nothing-and-file.records"
same_bytes "a pattern matching nothing beside a file, the file" "$work/native.out" \
    "$work/wine-nothing-and-file.records"

# A missing file named outside ASCII: named as typed, exit code 1.
absent="$(dos_path "$folder")\\Absent é Σ.bin"
before=$failures
wine_tool "$work/wine-absent.out" "$absent"
expect_status "a missing file" 1 "$work/wine-absent.out"
names_input "a missing file" "$absent" "$work/wine-absent.out"
[ "$failures" -ne "$before" ] || ok "a missing file: $(head -n 1 "$work/wine-absent.out.err")"

# A usage error names the argument as typed; exit code 2.
wine_tool "$work/wine-usage.out" --alias "Contrôleur Σ=Nope" "$latin"
expect_status "a usage error" 2 "$work/wine-usage.out"
if grep -qF "Contrôleur Σ=Nope" "$work/wine-usage.out.err"; then
    ok "a usage error: $(grep -F "Contrôleur" "$work/wine-usage.out.err" | head -n 1)"
else
    fail "a usage error does not name the argument as typed: $(cat "$work/wine-usage.out.err")"
fi

# Inputs refused before a log is read, answered as the native tool answers
# them (its first line on standard error, its exit code), each path in the
# form Windows gives it: a folder (not the C runtime's "Permission denied"),
# and a log's file given to --live for a log's name.
windows_form() { if [ -e "$1" ]; then dos_path "$1"; else echo "$1"; fi; }
answers_as_native() {
    local what=$1 expected_status=$2
    shift 2
    local native_status=0 said arg
    said=$("$native" "$@" 2>&1 >/dev/null) || native_status=$?
    said=$(head -n 1 <<<"$said")
    for arg in "$@"; do
        [ -e "$arg" ] && said=${said//"$arg"/"$(windows_form "$arg")"}
    done
    wine_tool "$work/wine-answer.out" "$@"
    local answer
    answer=$(head -n 1 "$work/wine-answer.out.err" | tr -d '\r')
    if [ "$native_status" -ne "$expected_status" ]; then
        fail "$what: the native tool exited with $native_status, not $expected_status: $said"
    elif [ "$status" -ne "$expected_status" ]; then
        fail "$what: exit code $status, not $expected_status: $answer"
    elif [ "$answer" != "$said" ]; then
        fail "$what: zivirozo.exe said '$answer', the native tool '$said'"
    elif [ -s "$work/wine-answer.out" ]; then
        fail "$what: output written"
    else
        ok "$what: $answer"
    fi
}
answers_as_native "a folder named outside ASCII" 1 "$folder"
answers_as_native "a folder past MAX_PATH" 1 "$long_folder"
answers_as_native "--live with a file named outside the ANSI code page" 2 --live "$outside"
answers_as_native "--live with an .EVTX name of no file" 2 --live "Absent.EVTX"
answers_as_native "--live System with a .evt name after it" 2 --live System "old\\SysEvent.Evt"

# .evt and .evtx logs named outside ASCII, picked by a pattern: "*.evt" takes
# no .evtx file.
logs="$folder/journaux Σ"
mkdir -p "$logs"
for log in "Système é.evt" "Système é.evtx" "Journal 日志.evt"; do
    "$log_writer" -n 200 -s 31 "$logs/$log" >/dev/null || fail "cannot write $logs/$log"
done
logs_dos=$(dos_path "$logs")
wine_tool "$work/wine-evt.out" "$logs_dos\\*.evt"
expected_headers=$(printf '==> %s <==\r\n' "$logs_dos\\Journal 日志.evt" "$logs_dos\\Système é.evt")
actual_headers=$(grep -a '^==> ' "$work/wine-evt.out")
if [ "$actual_headers" != "$expected_headers" ]; then
    fail "*.evt: the inputs were $actual_headers"
else
    ok "*.evt: Journal 日志.evt, Système é.evt, and not Système é.evtx"
fi
for log in "Système é.evt" "Système é.evtx"; do
    wine_tool "$work/wine-log.out" --crlf "$logs/$log"
    native_crlf "$logs/$log" "$work/native-log.out"
    expect_status "$log" 0 "$work/wine-log.out"
    same_bytes "$log, --crlf" "$work/native-log.out" "$work/wine-log.out"
done

# script(1) runs the command with $SHELL; the quoting below is bash's.
export SHELL=/bin/bash

# The console. Run under script(1), Wine draws its console on a terminal in
# UTF-8; what it drew, its cursor escapes dropped, must show the characters.
# The terminal is wide enough for a line not to wrap.
# The text a terminal shows: a cursor moved right over blank cells stands for
# spaces there; the other escapes are dropped.
drawn_text() { perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[a-zA-Z]//g'; }
on_terminal() {
    local typescript=$1
    shift
    (cd "$work" && script -qec "stty cols 400; $(printf '%q ' "$run_under_wine" run "$prefix" "$@")" \
        "$typescript" >/dev/null 2>&1) || true
}
console() {
    local typescript=$1
    shift
    on_terminal "$typescript" "$arch" "$windows" "$@"
    drawn_text <"$typescript" >"$typescript.text"
}
shows() {
    local what=$1 text=$2 typescript=$3
    if grep -qF "$text" "$typescript.text"; then
        ok "console: $what"
    else
        fail "console: $what: '$text' not shown (see $typescript.text)"
    fi
}
if ! command -v script >/dev/null; then
    fail "script(1) is missing (Debian's bsdutils), so the console cannot be checked"
else
    hex='00 00 10 00 00 00 00 00 00 00 00 00 0B 00 04 C0 10 00 00 00 00 00 00 00 00 00 00 00
         00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 01 00 05 F0'
    console "$work/console-crlf.ts" --crlf --source Tessvik --string '\Device\Raid€é' --data "$hex"
    shows "the library's Windows-1252 text as Unicode" 'Adapter:   \Device\Raid€é' \
        "$work/console-crlf.ts"
    console "$work/console-text.ts" "$outside" "$latin"
    shows "a name outside the ANSI code page on standard output" \
        "==> $(dos_path "$outside") <==" "$work/console-text.ts"
    shows "a name outside the ANSI code page on standard error" \
        "zivirozo: $(dos_path "$outside"): 60 records read" "$work/console-text.ts"
    shows "a name outside ASCII on standard output" "==> $(dos_path "$latin") <==" \
        "$work/console-text.ts"
    console "$work/console-crlf-names.ts" --crlf "$latin" "$three/a.bin"
    shows "a name outside ASCII on standard output, --crlf" "==> $(dos_path "$latin") <==" \
        "$work/console-crlf-names.ts"
    # The console's output code page is its own again after the run.
    printf '@chcp 850\r\n@%s\r\n@%s --quiet "%s"\r\n@%s\r\n' "$(dos_path "$code_page")" \
        "$(dos_path "$windows")" "$(dos_path "$three/a.bin")" "$(dos_path "$code_page")" \
        >"$work/code-page.cmd"
    on_terminal "$work/code-page.ts" "$arch" cmd /c code-page.cmd
    pages=$(drawn_text <"$work/code-page.ts" | grep -ao 'output code page [0-9]*' | tr '\n' ' ')
    if [ "$pages" = "output code page 850 output code page 850 " ]; then
        ok "console: output code page 850 before and after the run"
    else
        fail "console: the output code pages before and after the run were: $pages"
    fi
fi

[ "$failures" -eq 0 ] || exit 1
