#!/usr/bin/env bash
# The readers' line and branch coverage under the fuzz corpus: builds the fuzz
# targets with clang's source-based coverage (build/coverage), replays each
# reader target's inputs once (its seeds, its corpus in build/fuzz/corpus from
# earlier runs and campaigns, tests/regressions/TARGET), and prints the
# coverage of each file of the readers and their total:
#   scripts/fuzz-coverage.sh [TARGET...]      (also: scripts/fuzz.sh --coverage)
# The merged profile is build/coverage/readers.profdata; for the lines left
# unreached: llvm-cov show -instr-profile=build/coverage/readers.profdata \
#   build/coverage/fuzz/fuzz_evtx_chunk -object ... logs/evtx/chunk.cpp
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" coverage
build="$root/build/coverage"
# The seed generators of this build write a profile too: not kept.
LLVM_PROFILE_FILE=/dev/null "$root/scripts/fuzz-seeds.sh" "$build"
. "$root/scripts/fuzz-targets.sh"
[ $# -eq 0 ] || reader_targets=("$@")

profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for target in "${reader_targets[@]}"; do
  inputs=("$build/seeds/$target")
  for dir in "$root/build/fuzz/corpus/$target" "$root/tests/regressions/$target"; do
    [ -d "$dir" ] && inputs+=("$dir")
  done
  echo "coverage: replaying $target" >&2
  # -runs=0: each input once, nothing new. A failing input fails the replay.
  LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$build/fuzz/$target" -runs=0 \
    -rss_limit_mb=4096 -timeout=60 "${inputs[@]}" >"$profiles/$target.log" 2>&1 ||
    { tail -n 20 "$profiles/$target.log" >&2; exit 1; }
  objects+=(-object "$build/fuzz/$target")
done
# llvm-cov warns of "functions with mismatched data": functions of the
# targets' own sources that share a name across targets (LLVMFuzzerTestOneInput,
# the mutators); the readers' code is the same library in every target.
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$build/readers.profdata"
# The readers: the .evtx and .evt readers and the ANSI record walk, with the
# byte window they read through and the record parser of the ANSI walk.
sources=("$root"/logs/evtx/*.cpp "$root"/logs/evt/*.cpp "$root"/logs/ansi_records.cpp
         "$root"/logs/byte_window.cpp "$root"/logs/event_record.cpp)
llvm-cov report -instr-profile="$build/readers.profdata" "${objects[@]:1}" \
  -show-region-summary=false -show-instantiation-summary=false "${sources[@]}" |
  sed "s|$root/||"
