#!/usr/bin/env bash
# The speed figures: installs what is missing, builds build/release, runs the
# benchmarks (median of five runs each), counts instructions per record with
# callgrind, and times the host tool against evtxexport, evtexport and
# evtx_dump.py on logs of 200,000 records (bench/compare_tools.sh, several
# minutes), and the Python package against the tool and python-evtx
# (bench/python_speed.py) and every record through as_json() and to_pandas()
# (bench/python_columns.py), and the fleet path on one and two Dask workers
# (bench/fleet_speed.py), and XML exports and the JSON Lines filter
# (bench/export_speed.sh), and the tool's processor time on one core for each
# way of reading every record (bench/core_speed.py), and the tool's start
# against /bin/true (bench/start_up.sh). Extra arguments go to the benchmark
# program, e.g.
#   scripts/bench.sh --benchmark_filter=decode_log
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')," \
  "$("$compiler" --version | head -n 1)"
"$build/bench/zivirozo_benchmarks" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"
"$root/bench/callgrind.sh" "$build"
"$root/bench/compare_tools.sh" "$build"
/usr/bin/python3 "$root/bench/python_speed.py" "$build"
/usr/bin/python3 "$root/bench/python_columns.py" "$build"
/usr/bin/python3 "$root/bench/fleet_speed.py" "$build"
"$root/bench/export_speed.sh" "$build"
/usr/bin/python3 "$root/bench/core_speed.py" "$build"
"$root/bench/start_up.sh" -b "$build"
