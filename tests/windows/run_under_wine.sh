#!/usr/bin/env bash
# Runs Windows console programs of the tests under Wine, in a WINEPREFIX of
# the build tree, and fails loudly when Wine cannot run them.
#
#   run_under_wine.sh prefix PREFIX               creates the prefix (once)
#   run_under_wine.sh run PREFIX ARCH EXE ARG...  runs EXE (ARCH x86 or x64);
#                                                 arguments that name existing
#                                                 files are passed as Z: paths
#
# The x86 programs need Debian's wine32 (i386). Where the kernel cannot run
# 32-bit x86 code at all (some virtual machines lack that mode), the 32-bit
# Wine loader itself runs under qemu-i386 user emulation instead.
set -euo pipefail

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=d"
unset DISPLAY WAYLAND_DISPLAY

fail() {
    echo "run_under_wine: FAILED: $*" >&2
    exit 1
}

wine64_loader=/usr/lib/wine/wine64
wine32_loader=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver
wine32_builtins=/usr/lib/i386-linux-gnu/wine/i386-windows

[ -x "$wine64_loader" ] || fail "Wine is not installed ($wine64_loader missing; scripts/install-deps.sh installs wine, wine64 and wine32:i386)"

# How the 32-bit loader starts here: natively, or under qemu-i386.
wine32_command() {
    [ -x "$wine32_loader" ] || fail "wine32 is not installed ($wine32_loader missing; it comes from the i386 architecture: wine32:i386)"
    if "$wine32_loader" --version >/dev/null 2>&1; then
        echo "$wine32_loader"
    elif command -v qemu-i386-static >/dev/null; then
        # WINELOADERNOEXEC keeps the loader from re-executing itself natively;
        # ZIVIROZO_UNDER_QEMU tells the test host which checks cannot run.
        echo "env WINELOADERNOEXEC=1 ZIVIROZO_UNDER_QEMU=1 qemu-i386-static $wine32_loader"
    else
        fail "this machine cannot execute 32-bit x86 programs and qemu-i386-static is missing"
    fi
}

create_prefix() {
    export WINEPREFIX
    WINEPREFIX=$(realpath -m "$1")
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$(dirname "$WINEPREFIX")"
        "$wine64_loader" wineboot --init >"$WINEPREFIX.log" 2>&1 ||
            fail "Wine cannot start: wineboot failed (log: $WINEPREFIX.log)"
        "$wineserver" -w || true
    fi
    [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] ||
        fail "Wine cannot start: wineboot left no system32 in $WINEPREFIX (log: $WINEPREFIX.log)"
    # The 32-bit half of the prefix is normally laid out by 32-bit setup
    # programs that wineboot starts; where those could not run, their result
    # is the 32-bit builtin DLLs in syswow64.
    local syswow64=$WINEPREFIX/drive_c/windows/syswow64
    if [ ! -f "$syswow64/kernel32.dll" ] && [ -d "$wine32_builtins" ]; then
        cp -n "$wine32_builtins"/* "$syswow64"/
    fi
    echo "Wine prefix ready: $WINEPREFIX ($("$wine64_loader" --version))"
}

run_program() {
    export WINEPREFIX
    WINEPREFIX=$(realpath -m "$1")
    local arch=$2
    shift 2
    [ -f "$WINEPREFIX/system.reg" ] || fail "no Wine prefix at $WINEPREFIX"
    local loader
    case $arch in
        x64) loader=$wine64_loader ;;
        x86) loader=$(wine32_command) ;;
        *) fail "unknown architecture $arch" ;;
    esac
    local args=()
    for arg in "$@"; do
        if [ -e "$arg" ]; then
            arg=$(realpath "$arg")
            arg="Z:${arg//\//\\}"
        fi
        args+=("$arg")
    done
    local status=0
    $loader "${args[@]}" || status=$?
    # Exit codes of a loader that never reached the program.
    case $status in
        126 | 127) fail "Wine cannot start ($loader exited with $status)" ;;
    esac
    return $status
}

case ${1:-} in
    prefix) create_prefix "$2" ;;
    run) shift; run_program "$@" ;;
    *) fail "usage: run_under_wine.sh prefix PREFIX | run PREFIX ARCH EXE ARG..." ;;
esac
