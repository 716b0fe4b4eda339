#!/usr/bin/env bash
# The Windows zip's import libraries in use: the example host
# (examples/print_events.c) compiled with mingw-w64 against the zip's header,
# linked once with libzivirozo.dll.a and once with the MSVC zivirozo.lib, both
# importing the two exports by name from zivirozo.dll; the first is run under
# Wine beside the zip's DLL and must write what the native example writes.
# With NATIVE_LOG_EXAMPLE, the log library's example of a Log
# (examples/list_adapter_events.cpp) is compiled with mingw-w64's g++ against
# the zip's headers and static log libraries too, and must list the sample
# log under Wine as its native build does.
#
#   zip_host.sh ARCH ZIP RUN_UNDER_WINE WINE_PREFIX NATIVE_EXAMPLE SOURCE_DIR WORK_DIR [NATIVE_LOG_EXAMPLE]
set -euo pipefail
arch=$1 zip=$2 run_under_wine=$3 prefix=$4 native_example=$5 source=$6 work=$7
native_log_example=${8:-}

fail() {
    echo "zip_host ($arch): FAILED: $*" >&2
    exit 1
}

case $arch in
    x86) triple=i686-w64-mingw32 underscore=_ ;;
    x64) triple=x86_64-w64-mingw32 underscore= ;;
    *) fail "unknown architecture" ;;
esac
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
top=$(echo "$work"/zivirozo-*-windows)
folder=$top/$arch

# The MSVC import library: the DLL's name, and for each export its thunk and
# import pointer, with the underscore x86 C names carry.
symbols=$("$triple-nm" "$folder/zivirozo.lib") || fail "$triple-nm cannot read zivirozo.lib"
for name in PrintHalvorenEvent zivirozo_decode; do
    grep -q " T ${underscore}$name\$" <<<"$symbols" || fail "zivirozo.lib lacks ${underscore}$name"
    grep -q " I __imp_${underscore}$name\$" <<<"$symbols" || fail "zivirozo.lib lacks __imp_${underscore}$name"
done
# shellcheck disable=SC2016 # the section's name holds a dollar sign
names=$("$triple-objdump" -s -j '.idata$7' "$folder/zivirozo.lib") || fail "$triple-objdump cannot read zivirozo.lib"
grep -q "zivirozo.dll" <<<"$names" ||
    fail "zivirozo.lib does not name zivirozo.dll"

# Both import libraries linked into the same host.
compile=("$triple-gcc" -std=c11 -O2 -static-libgcc -I"$top/include" "$source/examples/print_events.c")
"${compile[@]}" -L"$folder" -lzivirozo -o "$work/print_events.exe" || fail "linking with libzivirozo.dll.a failed"
"${compile[@]}" "$folder/zivirozo.lib" -o "$work/print_events_lib.exe" || fail "linking with zivirozo.lib failed"
for exe in print_events.exe print_events_lib.exe; do
    imports=$("$triple-objdump" -p "$work/$exe")
    from_dll=$(grep -A12 "DLL Name: zivirozo.dll" <<<"$imports" || true)
    grep -q "PrintHalvorenEvent" <<<"$from_dll" ||
        fail "$exe does not import PrintHalvorenEvent from zivirozo.dll"
done

cp "$folder/zivirozo.dll" "$work/"
"$native_example" | tr -d '\r' >"$work/native.out" || fail "the native example failed"
grep -q "Adapter:" "$work/native.out" || fail "the native example decoded nothing"
"$run_under_wine" run "$prefix" "$arch" "$work/print_events.exe" >"$work/wine.out" 2>"$work/wine.err" ||
    fail "print_events.exe failed under Wine: $(cat "$work/wine.err")"
tr -d '\r' <"$work/wine.out" | cmp - "$work/native.out" ||
    fail "print_events.exe under Wine wrote other text than the native example"
log_note=""
if [ -n "$native_log_example" ]; then
    sample=$source/examples/system-sample.evtx
    "$triple-g++" -std=c++20 -O2 -static -I"$top/include" "$source/examples/list_adapter_events.cpp" \
        -L"$folder" -lzivirozo-logs -lzivirozo-logs-base -lzivirozo -o "$work/list_adapter_events.exe" ||
        fail "linking the log example with the zip's log libraries failed"
    "$native_log_example" "$sample" >"$work/log-native.out" || fail "the native log example failed"
    [ -s "$work/log-native.out" ] || fail "the native log example listed nothing"
    "$run_under_wine" run "$prefix" "$arch" "$work/list_adapter_events.exe" "$sample" \
        >"$work/log-wine.out" 2>"$work/log-wine.err" ||
        fail "list_adapter_events.exe failed under Wine: $(cat "$work/log-wine.err")"
    tr -d '\r' <"$work/log-wine.out" | cmp - "$work/log-native.out" ||
        fail "list_adapter_events.exe under Wine listed otherwise than the native example"
    log_note="; the log example from the zip's libraries lists $(wc -l <"$work/log-native.out") adapter events as natively"
fi
echo "ok: $arch: both import libraries link; $(grep -c '^=== record' "$work/native.out") records decoded under Wine$log_note"
