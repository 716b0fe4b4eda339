#!/usr/bin/env bash
# Builds the packages into build/packages/, from Release builds of their own
# (build/package/):
#   zivirozo_VERSION_ARCH.deb       the tool and the library for /usr, made by
#                                   CPack, checked unpacked and by lintian
#   zivirozo-VERSION-windows.zip    x86/ and x64/ (DLL, tool, MinGW and MSVC
#                                   import libraries), the header, README, LICENSE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/package
out=$root/build/packages
jobs=$(nproc)
"$root/scripts/install-deps.sh"

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DZIVIROZO_WARNINGS_AS_ERRORS=ON
        -DZIVIROZO_BUILD_TESTS=OFF -DZIVIROZO_BUILD_EXAMPLES=OFF -DZIVIROZO_BUILD_BENCHMARKS=OFF)
# configure_and_build BUILD_DIR "TARGET..." CMAKE_OPTION...  (no targets: all)
configure_and_build() {
    local build=$1 targets=$2
    shift 2
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" "${common[@]}" "$@"
    # shellcheck disable=SC2086
    cmake --build "$build" --parallel "$jobs" ${targets:+--target $targets}
}
mkdir -p "$out"

echo "== package: Debian"
configure_and_build "$work/deb" "" -DCMAKE_INSTALL_PREFIX=/usr
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/deb/CMakeCache.txt")
"$root/tests/package/deb_check.sh" "$work/deb" "$work/deb-check" "$version" \
    "$work/deb/tools/zivirozo/zivirozo" "$root/examples/system-sample.evtx"
cp "$work"/deb-check/zivirozo_*.deb "$out/"

echo "== package: Windows"
for arch in x86 x64; do
    case $arch in
        x86) toolchain=mingw-w64-i686.cmake ;;
        x64) toolchain=mingw-w64-x86_64.cmake ;;
    esac
    # What the zip holds; a Windows build would also make the DLL's test host.
    configure_and_build "$work/$arch" "zivirozo zivirozo_cli" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain"
    rm -rf "$work/$arch-stage"
    cmake --install "$work/$arch" --strip --prefix "$work/$arch-stage" >/dev/null
done
cmake -DSOURCE="$root" -DVERSION="$version" -DX86="$work/x86-stage" -DX64="$work/x64-stage" \
    -DOUTPUT="$out/zivirozo-$version-windows.zip" -P "$root/packaging/windows/make_zip.cmake"
ls -l "$out"
