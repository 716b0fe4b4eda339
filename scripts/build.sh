#!/usr/bin/env bash
# Configures (once) and builds one of the project's builds under build/:
#   dev   (default) the developer build, warnings as errors
#   asan  the test suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan  the test suite under ThreadSanitizer
#   fuzz  the libFuzzer targets, with clang, under ASan and UBSan
#   release  the library and the benchmarks, optimised, for the speed figures
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:-dev}
build="$root/build/$name"
common=(-G Ninja -DZIVIROZO_WARNINGS_AS_ERRORS=ON)
case $name in
  dev) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) options=(-DCMAKE_BUILD_TYPE=Debug -DZIVIROZO_SANITIZE=address,undefined -DZIVIROZO_WINDOWS_TESTS=OFF
                 -DZIVIROZO_BUILD_EXAMPLES=OFF) ;;
  tsan) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIVIROZO_SANITIZE=thread -DZIVIROZO_WINDOWS_TESTS=OFF
                 -DZIVIROZO_BUILD_EXAMPLES=OFF) ;;
  fuzz) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
                 -DCMAKE_CXX_COMPILER=clang++ -DZIVIROZO_BUILD_FUZZERS=ON
                 -DZIVIROZO_SANITIZE=address,undefined -DZIVIROZO_BUILD_TESTS=OFF
                 -DZIVIROZO_BUILD_EXAMPLES=OFF -DZIVIROZO_BUILD_BENCHMARKS=OFF) ;;
  release) options=(-DCMAKE_BUILD_TYPE=Release -DZIVIROZO_BUILD_TESTS=OFF
                    -DZIVIROZO_BUILD_EXAMPLES=OFF -DZIVIROZO_BUILD_BENCHMARKS=ON) ;;
  *) echo "build.sh: unknown build '$name' (dev, asan, tsan, fuzz, release)" >&2; exit 2 ;;
esac
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${common[@]}" "${options[@]}"
fi
cmake --build "$build" --parallel "$(nproc)"
