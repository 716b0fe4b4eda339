#!/usr/bin/env bash
# The Debian package of a build: cpack -G DEB, then what the .deb holds,
# unpacked with dpkg-deb -x: Depends derived from what the binaries link, and
# Recommends libarchive13 where bundles load it, the
# library with its soname, the ldconfig trigger, a pkg-config file for /usr,
# Debian's copyright and changelog, a man page with every option of --help,
# and a tool that decodes the sample log as the build's tool does; with the
# Python package, `import zivirozo` from the package's
# /usr/lib/python3/dist-packages reading the sample log as the tool does.
# lintian must report no error.
#
#   deb_check.sh BUILD_DIR WORK_DIR VERSION BUILD_TOOL SAMPLE_LOG [PYTHON_SITE PYTHON_MODULE]
#   (PYTHON_SITE and PYTHON_MODULE "-" or absent without the Python package)
set -euo pipefail
build=$1 work=$2 version=$3 build_tool=$4 sample=$5
python_site=${6:--} python_module=${7:--}
major=${version%%.*}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "deb_check: FAILED: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    fail "cpack -G DEB failed: $(tail -n 20 "$work/cpack.log")"
debs=("$work"/zivirozo_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made no single zivirozo_*.deb in $work"
fi
deb=${debs[0]}
[ "$(basename "$deb")" = "zivirozo_${version}_$(dpkg --print-architecture).deb" ] || fail "unexpected name $deb"

depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libc6 (>= " <<<"$depends" || fail "Depends ('$depends') was not derived from the binaries"
# libarchive, where the build opens bundles with it, is loaded for them and
# not linked: the package names it itself.
if grep -q '^LibArchive_INCLUDE_DIR:PATH=/' "$build/CMakeCache.txt"; then
    recommends=$(dpkg-deb -f "$deb" Recommends)
    grep -qw "libarchive13" <<<"$recommends" || fail "Recommends ('$recommends') does not name libarchive13"
    ! grep -qw "libarchive13" <<<"$depends" || fail "Depends ('$depends') names libarchive13: is it linked again?"
fi
grep -qx "activate-noawait ldconfig" <(dpkg-deb -I "$deb" triggers) || fail "no ldconfig trigger"

root=$work/root
dpkg-deb -x "$deb" "$root"
library=$(find "$root/usr/lib" -name "libzivirozo.so.$major" | head -n 1)
[ -n "$library" ] || fail "no libzivirozo.so.$major in the package"
lib=$(dirname "$library")
for file in usr/bin/zivirozo usr/bin/zivirozo-mklog usr/include/zivirozo/zivirozo.h \
            usr/share/doc/zivirozo/copyright usr/share/doc/zivirozo/changelog.gz \
            usr/share/man/man1/zivirozo.1.gz usr/share/man/man1/zivirozo-mklog.1.gz \
            "${lib#"$root"/}/libzivirozo.so" "${lib#"$root"/}/pkgconfig/zivirozo.pc" \
            "${lib#"$root"/}/cmake/zivirozo/zivirozo-config.cmake"; do
    [ -e "$root/$file" ] || fail "the package lacks /$file"
done
if [ "$python_site" != - ]; then
    for file in __init__.py __init__.pyi _types.py py.typed "$python_module"; do
        [ -e "$root/usr/$python_site/zivirozo/$file" ] ||
            fail "the package lacks /usr/$python_site/zivirozo/$file"
    done
fi
grep -qx "prefix=/usr" "$lib/pkgconfig/zivirozo.pc" || fail "zivirozo.pc does not name the prefix /usr"
gzip -t "$root/usr/share/man/man1/zivirozo.1.gz" || fail "zivirozo.1.gz is no gzip file"
"$here/man_page_check.sh" "$build_tool" "$root/usr/share/man/man1/zivirozo.1.gz" >"$work/man.out" 2>&1 ||
    fail "the packaged man page: $(cat "$work/man.out")"

"$build_tool" "$sample" >"$work/build-tool.out" 2>/dev/null || fail "the build's tool failed on $sample"
grep -q "Adapter:" "$work/build-tool.out" || fail "the build's tool decoded nothing in $sample"
LD_LIBRARY_PATH=$lib "$root/usr/bin/zivirozo" "$sample" >"$work/deb-tool.out" 2>"$work/deb-tool.err" ||
    fail "the packaged tool failed: $(cat "$work/deb-tool.err")"
cmp "$work/build-tool.out" "$work/deb-tool.out" || fail "the packaged tool's output differs from the build's"

python_note=""
if [ "$python_site" != - ]; then
    (cd "$work" && PYTHONPATH=$root/usr/$python_site /usr/bin/python3 "$here/python_check.py" \
        "$root/usr/$python_site" "$build_tool" "$sample") >"$work/python.out" 2>&1 ||
        fail "the packaged Python package: $(cat "$work/python.out")"
    python_note="; $(cat "$work/python.out")"
fi

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
echo "ok: $(basename "$deb"): Depends: $depends; lintian: $(grep -c '^E:' "$work/lintian.log") errors," \
     "$(grep -c '^W:' "$work/lintian.log") warnings; the packaged tool decodes $(grep -c 'Adapter:' "$work/deb-tool.out") adapter events$python_note"
