#!/usr/bin/env bash
# Instructions per record, counted by valgrind's callgrind, which does not
# depend on how busy the machine is:
#   - PrintHalvorenEvent writing a mixed log to /dev/null, without the
#     instructions of the C library's write() (the kernel's share of a system
#     call is never counted);
#   - zivirozo_decode delivering the same log to a sink that only counts.
# Only instructions inside the entry are collected: building the log is not.
# The figures are per record of the log, the records not for the library included.
#
#   bench/callgrind.sh [BUILD_DIR] [RECORDS]   (defaults: build/release, 20000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
records=${2:-20000}
loop="$build/bench/zivirozo_export_loop"
. "$root/bench/lib.sh"
bench_needs callgrind.sh valgrind
[ -x "$loop" ] || { echo "callgrind.sh: $loop not built (scripts/build.sh release)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the loop for one entry under callgrind; leaves $work/MODE.out.
collect() {
  local mode=$1 entry=$2
  valgrind --tool=callgrind --callgrind-out-file="$work/$mode.out" --toggle-collect="$entry" \
    "$loop" "$mode" "$records" >"$work/$mode.stdout" 2>"$work/$mode.log" || {
    cat "$work/$mode.log" >&2
    exit 1
  }
}
# All instructions collected.
total_of() { awk '/^summary:/ { print $2 }' "$work/$1.out"; }
# Instructions inside write(), callees included, as callgrind_annotate lists them.
write_cost_of() {
  callgrind_annotate --inclusive=yes --threshold=100 "$work/$1.out" |
    awk '!found && $NF ~ /libc\.so/ && $(NF-1) ~ /:(__libc_|__)?write$/ { gsub(",", "", $1); found = $1 }
         END { print found + 0 }'
}
per_record() { awk -v n="$1" -v r="$records" 'BEGIN { printf "%.0f", n / r }'; }

collect export PrintHalvorenEvent
collect decode zivirozo_decode
decoded=$(awk '{ print $4 }' "$work/export.stdout")
export_total=$(total_of export)
write_cost=$(write_cost_of export)
decode_total=$(total_of decode)
if [ "$write_cost" -eq 0 ]; then
  echo "callgrind.sh: no write() found in the export's profile" >&2
  exit 1
fi

echo "callgrind: $records records of the mixed log, $decoded for the library ($build)"
printf '  PrintHalvorenEvent to /dev/null: %s instructions/record without write() (%s with it)\n' \
  "$(per_record $((export_total - write_cost)))" "$(per_record "$export_total")"
printf '  zivirozo_decode to a counting sink: %s instructions/record\n' "$(per_record "$decode_total")"
