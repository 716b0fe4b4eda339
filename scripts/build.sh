#!/usr/bin/env bash
# Configures (once) and builds one of the project's builds under build/:
#   dev   (default) the developer build, warnings as errors
#   asan  the test suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan  the test suite under ThreadSanitizer
#   fuzz  the libFuzzer targets, with clang, under ASan and UBSan
#   coverage  the libFuzzer targets, with clang's source-based coverage (and
#         UBSan, whose runtime the tools built with them need), to replay the
#         corpus and measure what it reaches (scripts/fuzz-coverage.sh)
#   release  the library and the benchmarks, optimised, for the speed figures
#   web   the browser page, build/web/zivirozo.html, with emscripten (one job)
# Further arguments build those targets alone: scripts/build.sh dev zivirozo_cli
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:-dev}
targets=("${@:2}")
build="$root/build/$name"
. "$root/scripts/lib/compiler-cache.sh"
common=(-G Ninja -DZIVIROZO_WARNINGS_AS_ERRORS=ON)
# The sanitizer and fuzz builds keep line tables alone of the debug
# information: their reports name each frame's file and line, and they compile
# in two thirds of the time.
lines_only_debug=("-DCMAKE_C_FLAGS_DEBUG=-g1" "-DCMAKE_CXX_FLAGS_DEBUG=-g1")
lines_only_optimised=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
                      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
case $name in
  dev) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) options=(-DCMAKE_BUILD_TYPE=Debug "${lines_only_debug[@]}"
                 -DZIVIROZO_SANITIZE=address,undefined -DZIVIROZO_WINDOWS_TESTS=OFF
                 -DZIVIROZO_BUILD_EXAMPLES=OFF) ;;
  tsan) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "${lines_only_optimised[@]}"
                 -DZIVIROZO_SANITIZE=thread -DZIVIROZO_WINDOWS_TESTS=OFF
                 -DZIVIROZO_BUILD_EXAMPLES=OFF) ;;
  fuzz) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "${lines_only_optimised[@]}" -DCMAKE_C_COMPILER=clang
                 -DCMAKE_CXX_COMPILER=clang++ -DZIVIROZO_BUILD_FUZZERS=ON
                 -DZIVIROZO_SANITIZE=address,undefined -DZIVIROZO_BUILD_TESTS=OFF
                 -DZIVIROZO_BUILD_EXAMPLES=OFF -DZIVIROZO_BUILD_BENCHMARKS=OFF) ;;
  coverage) options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang
                     -DCMAKE_CXX_COMPILER=clang++ -DZIVIROZO_BUILD_FUZZERS=ON
                     -DZIVIROZO_SANITIZE=undefined
                     "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping"
                     -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate -DZIVIROZO_BUILD_TESTS=OFF
                     -DZIVIROZO_BUILD_EXAMPLES=OFF -DZIVIROZO_BUILD_BENCHMARKS=OFF) ;;
  release) options=(-DCMAKE_BUILD_TYPE=Release -DZIVIROZO_BUILD_TESTS=OFF
                    -DZIVIROZO_BUILD_EXAMPLES=OFF -DZIVIROZO_BUILD_BENCHMARKS=ON) ;;
  web) options=(-DCMAKE_BUILD_TYPE=Release -DZIVIROZO_BUILD_TESTS=OFF -DZIVIROZO_BUILD_TOOLS=OFF
               -DZIVIROZO_BUILD_EXAMPLES=OFF -DZIVIROZO_BUILD_BENCHMARKS=OFF) ;;
  *) echo "build.sh: unknown build '$name' (dev, asan, tsan, fuzz, coverage, release, web)" >&2; exit 2 ;;
esac
if [ "$name" = web ]; then
  # Debian's emscripten runs its JavaScript tools with the machine's Node.js,
  # which finds Debian's acorn only here.
  export NODE_PATH=/usr/share/nodejs
  # The page's bundler (and the browser tests' drivers and axe-core), as the
  # lock file pins them. No package's install script runs: none may fetch a
  # browser (the tests drive Debian's), and esbuild works without its own.
  if [ ! -f "$root/web/node_modules/.package-lock.json" ] ||
     [ "$root/web/package-lock.json" -nt "$root/web/node_modules/.package-lock.json" ]; then
    (cd "$root/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts)
  fi
  # The XML parser the native builds link, compiled from Debian's source.
  expat=$("$root/scripts/fetch-expat-source.sh")
  if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q "ZIVIROZO_EXPAT_SOURCE_DIR:PATH=$expat" "$build/CMakeCache.txt"; then
    emcmake cmake -S "$root" -B "$build" "${common[@]}" "${options[@]}" -DZIVIROZO_EXPAT_SOURCE_DIR="$expat"
  fi
  # Compiling with emscripten is slow and memory-hungry: one job at a time.
  cmake --build "$build" --parallel 1
  exit 0
fi
# Configured every time: what was installed since the last run (GoogleTest,
# say, after scripts/run.sh) is found then.
cmake -S "$root" -B "$build" "${common[@]}" "${options[@]}" >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL, when set, holds the jobs (a shared machine's
# share); otherwise every core.
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ${targets[@]:+--target "${targets[@]}"}
