#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then what a user finds there: exactly
# the expected files, the libraries' sonames and symlinks, only the decoder's
# entries exported, and an installed tool that decodes the sample log as the build's does.
# With the Python package: its files where Debian's python3 looks under the
# prefix, an extension that needs no libzivirozo.so and exports its init
# function alone, and `import zivirozo` from there reading the sample log as
# the tool does.
#
#   install_check.sh BUILD_DIR PREFIX LIBDIR VERSION LOGS_VERSION BUILD_TOOL SAMPLE_LOG [PYTHON_SITE PYTHON_MODULE]
#   (LOGS_VERSION: the shared log library's, whose major is its own;
#   PYTHON_SITE and PYTHON_MODULE "-" or absent without the Python package)
set -euo pipefail
build=$1 prefix=$2 libdir=$3 version=$4 logs_version=$5 build_tool=$6 sample=$7
python_site=${8:--} python_module=${9:--}
major=${version%%.*}
logs_major=${logs_version%%.*}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "install_check: FAILED: $*" >&2
    exit 1
}

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install $build failed"

expected=$(sort <<EOF2
bin/zivirozo
bin/zivirozo-mklog
include/zivirozo/logs.h
include/zivirozo/logs/ansi_record.h
include/zivirozo/logs/bundle.h
include/zivirozo/logs/byte_source.h
include/zivirozo/logs/control_escapes.h
include/zivirozo/logs/decoded_event.h
include/zivirozo/logs/duplicates.h
include/zivirozo/logs/error.h
include/zivirozo/logs/event.h
include/zivirozo/logs/event_stream.h
include/zivirozo/logs/event_facts.h
include/zivirozo/logs/fields.h
include/zivirozo/logs/file_api_path.h
include/zivirozo/logs/filters.h
include/zivirozo/logs/hex_data.h
include/zivirozo/logs/input.h
include/zivirozo/logs/export.h
include/zivirozo/logs/json_filter.h
include/zivirozo/logs/log.h
include/zivirozo/logs/options.h
include/zivirozo/logs/partial_summary.h
include/zivirozo/logs/problem.h
include/zivirozo/logs/problem_kind.h
include/zivirozo/logs/record_sink.h
include/zivirozo/logs/render.h
include/zivirozo/logs/run.h
include/zivirozo/logs/session.h
include/zivirozo/logs/stepped_read.h
include/zivirozo/logs/summary.h
include/zivirozo/logs/text_encoding.h
include/zivirozo/logs/version.h
include/zivirozo/version.h
include/zivirozo/zivirozo.h
$libdir/cmake/zivirozo/zivirozo-config-version.cmake
$libdir/cmake/zivirozo/zivirozo-config.cmake
$libdir/cmake/zivirozo/zivirozo-targets.cmake
$libdir/libzivirozo-logs-base.a
$libdir/libzivirozo-logs.a
$libdir/libzivirozo-logs.so
$libdir/libzivirozo-logs.so.$logs_major
$libdir/libzivirozo-logs.so.$logs_version
$libdir/libzivirozo.so
$libdir/libzivirozo.so.$major
$libdir/libzivirozo.so.$version
$libdir/pkgconfig/zivirozo-logs.pc
$libdir/pkgconfig/zivirozo.pc
share/doc/zivirozo/LICENSE
share/doc/zivirozo/README.md
share/doc/zivirozo/docs/architecture.md
share/doc/zivirozo/docs/cluster.md
share/doc/zivirozo/docs/install.md
share/doc/zivirozo/docs/library.md
share/doc/zivirozo/docs/page.md
share/doc/zivirozo/docs/python.md
share/doc/zivirozo/docs/speed.md
share/doc/zivirozo/docs/testing.md
share/doc/zivirozo/docs/tool.md
share/doc/zivirozo/docs/web-overview-and-timeline.png
share/doc/zivirozo/docs/windows.md
share/man/man1/zivirozo-mklog.1
share/man/man1/zivirozo.1
$(if [ "$python_site" != - ]; then
    for file in __init__.py __init__.pyi _decide.py _types.py dask.py fleet.py py.typed "$python_module"; do
        echo "$python_site/zivirozo/$file"
    done
    echo bin/zivirozo-fleet
    echo share/man/man1/zivirozo-fleet.1
fi)
EOF2
)
# The targets file of the build's configuration comes beside the generic one.
found=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' |
        grep -v "cmake/zivirozo/zivirozo-targets-[a-z]*\.cmake$" | sort)
[ "$found" = "$expected" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$found") || true)"
ls "$prefix/$libdir"/cmake/zivirozo/zivirozo-targets-*.cmake >/dev/null 2>&1 ||
    fail "no zivirozo-targets-<configuration>.cmake installed"

lib=$prefix/$libdir
[ "$(readlink "$lib/libzivirozo.so")" = "libzivirozo.so.$major" ] ||
    fail "libzivirozo.so points to $(readlink "$lib/libzivirozo.so"), not libzivirozo.so.$major"
[ "$(readlink "$lib/libzivirozo.so.$major")" = "libzivirozo.so.$version" ] ||
    fail "libzivirozo.so.$major points to $(readlink "$lib/libzivirozo.so.$major")"
soname=$(objdump -p "$lib/libzivirozo.so.$version" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = "libzivirozo.so.$major" ] || fail "soname is '$soname', not libzivirozo.so.$major"
logs_soname=$(objdump -p "$lib/libzivirozo-logs.so.$logs_version" | awk '$1 == "SONAME" { print $2 }')
[ "$logs_soname" = "libzivirozo-logs.so.$logs_major" ] ||
    fail "the log library's soname is '$logs_soname', not libzivirozo-logs.so.$logs_major"

exports=$(nm -D --defined-only "$lib/libzivirozo.so.$version" | awk '$2 ~ /^[TtWw]$/ { print $3 }' | sort |
          tr '\n' ' ')
[ "$exports" = "PrintHalvorenEvent zivirozo_decode zivirozo_decode_event zivirozo_version " ] ||
    fail "the library exports functions '$exports', not its four entries alone"

# The installed tool, with the installed library, against the build's tool.
work=$prefix.out
mkdir -p "$work"
"$build_tool" "$sample" >"$work/build-tool.out" 2>/dev/null || fail "the build's tool failed on $sample"
grep -q "Adapter:" "$work/build-tool.out" || fail "the build's tool decoded nothing in $sample"
LD_LIBRARY_PATH=$lib "$prefix/bin/zivirozo" "$sample" >"$work/installed-tool.out" 2>"$work/installed-tool.err" ||
    fail "the installed tool failed: $(cat "$work/installed-tool.err")"
cmp "$work/build-tool.out" "$work/installed-tool.out" ||
    fail "the installed tool's output differs from the build's"
loaded=$(LD_LIBRARY_PATH=$lib ldd "$prefix/bin/zivirozo")
grep -q "libzivirozo.so.$major => $lib/" <<<"$loaded" ||
    fail "the installed tool does not load the installed library"

# A program of the user's own, built against the installed headers and the
# shared log library: a session over a bundle, its events through the field
# table, every name it uses found in libzivirozo-logs.so.
session_note=""
if command -v gzip >/dev/null; then
    gzip -c "$sample" >"$work/sample.evtx.gz"
    c++ -std=c++20 -pthread -I"$prefix/include" -o "$work/session_consumer" "$here/session_consumer.cpp" \
        -L"$lib" -lzivirozo-logs -lzivirozo >"$work/session_consumer.log" 2>&1 ||
        fail "a program using Session, the field table and bundles does not build against the installed library: $(cat "$work/session_consumer.log")"
    loaded=$(LD_LIBRARY_PATH=$lib ldd "$work/session_consumer")
    grep -q "libzivirozo-logs.so.$logs_major => $lib/" <<<"$loaded" ||
        fail "the session program does not load the installed log library"
    events=$("$build_tool" --format json "$work/sample.evtx.gz" 2>/dev/null | grep -c '"kind"') ||
        fail "the build's tool read no event from the bundle"
    session_out=$(LD_LIBRARY_PATH=$lib "$work/session_consumer" "$work/sample.evtx.gz") ||
        fail "the session program failed: $session_out"
    [ "$session_out" = "1 $events $events" ] ||
        fail "the session program read '$session_out' (inputs, events, kinds), not '1 $events $events'"
    session_note="; a program of its own reads $events events of a bundle through the shared library"
fi

python_note=""
if [ "$python_site" != - ]; then
    module=$prefix/$python_site/zivirozo/$python_module
    ! ldd "$module" | grep -q libzivirozo || fail "the Python extension loads libzivirozo.so"
    strong=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TDBR]$/ { print $3 }' | tr '\n' ' ')
    [ "$strong" = "PyInit__zivirozo " ] ||
        fail "the Python extension exports '$strong', not its init function alone"
    # From a folder of its own, so that nothing of the source or build tree is imported.
    (cd "$work" && PYTHONPATH=$prefix/$python_site /usr/bin/python3 "$here/python_check.py" \
        "$prefix/$python_site" "$build_tool" "$sample") >"$work/python.out" 2>&1 ||
        fail "the installed Python package: $(cat "$work/python.out")"
    python_note="; $(cat "$work/python.out")"
    # The fleet command runs the installed package's overview on a local cluster.
    (cd "$work" && PYTHONPATH=$prefix/$python_site timeout 300 "$prefix/bin/zivirozo-fleet" --workers 1 \
        --format json "$sample") >"$work/fleet.out" 2>"$work/fleet.err" ||
        fail "zivirozo-fleet: $(cat "$work/fleet.err")"
    "$build_tool" --summary --format json "$sample" 2>/dev/null | cmp -s - "$work/fleet.out" ||
        fail "zivirozo-fleet's summary is not the tool's"
fi
echo "ok: $(echo "$found" | wc -l) files in $prefix, soname $soname, the installed tool decodes $(grep -c "Adapter:" "$work/installed-tool.out") adapter events$session_note$python_note"
