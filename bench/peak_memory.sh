#!/usr/bin/env bash
# The host tool's peak resident memory on large logs: zivirozo-mklog writes an
# .evt and an .evtx log of about SIZE megabytes (1024 by default), and
# /usr/bin/time -v reports the tool's maximum resident set size while it
# decodes each (output to /dev/null). Our readers hold a block and a record
# or a chunk at a time, so the figure should not grow with the log.
#
#   bench/peak_memory.sh [-m MEGABYTES] [-f evt|evtx|both] [BUILD_DIR]
#
# Without BUILD_DIR the script builds build/release; the logs are written to
# BUILD_DIR/peak-memory/ (not kept in the repository).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=1024
formats="evt evtx"
usage() {
  echo "usage: bench/peak_memory.sh [-m MEGABYTES] [-f evt|evtx|both] [BUILD_DIR]" >&2
  exit 2
}
while getopts m:f:h option; do
  case $option in
    m) megabytes=$OPTARG ;;
    f) case $OPTARG in evt | evtx) formats=$OPTARG ;; both) ;; *) usage ;; esac ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
. "$root/bench/lib.sh"
bench_build "$@"
[ $# -eq 1 ] || cmake --build "$build" --target zivirozo_cli zivirozo_mklog
bench_programs peak-memory
[ -x /usr/bin/time ] || { echo "peak_memory.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

for format in $formats; do
  log=$work/system.$format
  # Records for the size asked, from the size of a small log of the same mix.
  "$mklog" -n 20000 -s 1 "$work/probe.$format"
  probe_bytes=$(stat -c %s "$work/probe.$format")
  records=$(( megabytes * 1024 * 1024 / (probe_bytes / 20000) ))
  if [ ! -f "$log" ] || [ "$(cat "$log.records" 2>/dev/null)" != "$records" ]; then
    "$mklog" -n "$records" -s 1 "$log"
    echo "$records" >"$log.records"
  fi
  size=$(stat -c %s "$log")
  /usr/bin/time -v "$tool" --quiet "$log" >/dev/null 2>"$work/time.$format" || true
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.$format")
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.$format")
  printf '%-5s %6d MiB, %9d records: peak resident %6d KiB (%d MiB), %s elapsed\n' \
    "$format" $((size / 1048576)) "$records" "$peak" $((peak / 1024)) "$elapsed"
done
