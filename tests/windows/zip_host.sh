#!/usr/bin/env bash
# The Windows zip's import libraries in use: the example host
# (examples/print_events.c) compiled with mingw-w64 against the zip's header,
# linked once with libzivirozo.dll.a and once with the MSVC zivirozo.lib, both
# importing the two exports by name from zivirozo.dll; the first is run under
# Wine beside the zip's DLL and must write what the native example writes.
#
#   zip_host.sh ARCH ZIP RUN_UNDER_WINE WINE_PREFIX NATIVE_EXAMPLE SOURCE_DIR WORK_DIR
set -euo pipefail
arch=$1 zip=$2 run_under_wine=$3 prefix=$4 native_example=$5 source=$6 work=$7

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
echo "ok: $arch: both import libraries link; $(grep -c '^=== record' "$work/native.out") records decoded under Wine"
