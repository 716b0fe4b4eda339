#!/usr/bin/env bash
# The example hosts built as a user would build them against an installed
# zivirozo, by one route, then run: print_events (examples/print_events.c)
# must load the installed library and write what the example of the build
# writes; print_log_events (the log library's API) must print the sample
# log's adapter events as the build's tool prints them.
#
#   consumer_check.sh cmake|pkg-config PREFIX LIBDIR VERSION SOURCE_DIR BUILD_EXAMPLE BUILD_TOOL SAMPLE_LOG WORK_DIR
set -euo pipefail
route=$1 prefix=$2 libdir=$3 version=$4 source=$5 build_example=$6 build_tool=$7 sample=$8 work=$9

fail() {
    echo "consumer_check ($route): FAILED: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
case $route in
    cmake)
        cmake -S "$source/examples" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" \
            >"$work/configure.log" 2>&1 || fail "configuring examples/ failed: $(tail -n 20 "$work/configure.log")"
        found=$(sed -n 's/^zivirozo_DIR:PATH=//p' "$work/build/CMakeCache.txt")
        [ "$found" = "$prefix/$libdir/cmake/zivirozo" ] ||
            fail "find_package(zivirozo) found '$found', not the package in $prefix"
        cmake --build "$work/build" >"$work/build.log" 2>&1 || fail "building examples/ failed: $(tail -n 20 "$work/build.log")"
        program=$work/build/print_events
        log_program=$work/build/print_log_events
        ;;
    pkg-config)
        export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
        modversion=$(pkg-config --modversion zivirozo) || fail "pkg-config does not find zivirozo in $PKG_CONFIG_PATH"
        [ "$modversion" = "$version" ] || fail "pkg-config gives version $modversion, not $version"
        pc_prefix=$(pkg-config --variable=prefix zivirozo)
        [ "$pc_prefix" = "$prefix" ] || fail "zivirozo.pc names the prefix $pc_prefix, not $prefix"
        program=$work/print_events
        # Word splitting of pkg-config's flags is what a makefile does with them.
        # shellcheck disable=SC2046
        cc -std=c11 -o "$program" "$source/examples/print_events.c" $(pkg-config --cflags --libs zivirozo) \
            >"$work/build.log" 2>&1 || fail "cc with pkg-config's flags failed: $(cat "$work/build.log")"
        log_program=$work/print_log_events
        # shellcheck disable=SC2046
        c++ -o "$log_program" "$source/examples/print_log_events.cpp" \
            $(pkg-config --cflags --libs zivirozo-logs) >"$work/build-logs.log" 2>&1 ||
            fail "c++ with pkg-config's flags for zivirozo-logs failed: $(cat "$work/build-logs.log")"
        export LD_LIBRARY_PATH=$prefix/$libdir
        ;;
    *) fail "unknown route (cmake or pkg-config)" ;;
esac

# grep reads all of ldd's output: a grep -q leaving early would fail the pipe.
loaded=$(ldd "$program")
grep -q "libzivirozo.so.${version%%.*} => $prefix/$libdir/" <<<"$loaded" ||
    fail "$program does not load the library installed in $prefix: $(grep zivirozo <<<"$loaded")"
"$build_example" >"$work/expected.out" || fail "the build's example failed"
grep -q "Adapter:" "$work/expected.out" || fail "the build's example decoded nothing"
"$program" >"$work/actual.out" || fail "$program failed"
cmp "$work/expected.out" "$work/actual.out" || fail "$program wrote other text than the build's example"

# The log library's example against the tool, on the sample log.
"$build_tool" --jobs 1 "$sample" >"$work/tool.out" 2>/dev/null || fail "the build's tool failed on $sample"
"$log_program" "$sample" >"$work/log-program.out" 2>"$work/log-program.err" ||
    fail "$log_program failed: $(cat "$work/log-program.err")"
grep -q "Adapter:" "$work/log-program.out" || fail "$log_program decoded nothing in $sample"
cmp "$work/tool.out" "$work/log-program.out" || fail "$log_program printed other text than the tool"
echo "ok: $route: $(grep -c '^=== record' "$work/actual.out") demonstration records decoded through $prefix/$libdir;" \
     "print_log_events printed the $(grep -c 'Adapter:' "$work/log-program.out") adapter events the tool prints"
