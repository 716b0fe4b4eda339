# Sourced by the shell benchmarks, after they set $root: the build they time
# and its programs, and the check for a program they need.
#
#   bench_build [BUILD_DIR]   $build: BUILD_DIR as given, or build/release,
#                             built first (scripts/build.sh release)
#   bench_programs NAME       $tool and $mklog in $build, and $work, the
#                             folder $build/NAME for what the benchmark writes;
#                             fails saying what is not built
#   bench_needs NAME PROGRAM...  fails saying which program is missing

bench_build() {
  if [ $# -eq 1 ]; then
    build=$(cd "$1" && pwd)
  else
    build="$root/build/release"
    "$root/scripts/build.sh" release
  fi
}

bench_programs() {
  tool="$build/tools/zivirozo/zivirozo"
  mklog="$build/tools/logwriter/zivirozo-mklog"
  for program in "$tool" "$mklog"; do
    [ -x "$program" ] || { echo "$(basename "$0"): $program not built" >&2; exit 1; }
  done
  work="$build/$1"
  mkdir -p "$work"
}

bench_needs() {
  local name=$1
  shift
  for program in "$@"; do
    command -v "$program" >/dev/null || {
      echo "$name: $program is missing (scripts/install-deps.sh installs it)" >&2
      exit 1
    }
  done
}
