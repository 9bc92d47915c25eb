#!/usr/bin/env bash
# Builds the receive-path fuzz target (clang, libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build-fuzz and runs it for the given number of seconds (default 60).
# Prints the executions and exits non-zero on a crash, leaving the input in build-fuzz/artifacts.
#
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

source "$PWD/scripts/build-tree.sh"

seconds=${1:-60}
require_whole_number "$seconds" "scripts/fuzz.sh [seconds]"

CC=clang CXX=clang++ configure_and_build build-fuzz -DKORVELL_FUZZ=ON -- korvell_fuzz_receive

# The checked-in seeds stay as they are; what the fuzzer finds goes to a working corpus.
corpus=build-fuzz/corpus
mkdir -p "$corpus" build-fuzz/artifacts
log=build-fuzz/fuzz.log
marker=build-fuzz/artifacts/.run-start
touch "$marker"
status=0
build-fuzz/korvell_fuzz_receive -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ \
  "$corpus" fuzz/corpus >"$log" 2>&1 || status=$?

execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
crashes=$(find build-fuzz/artifacts -type f ! -name .run-start -newer "$marker" 2>/dev/null | wc -l)
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "fuzz: FAILED after ${execs:-?} executions (status $status); inputs in build-fuzz/artifacts" >&2
  exit 1
fi
echo "fuzz: ${seconds} s, ${execs:-?} executions, ${crashes} crashes, corpus $(ls "$corpus" | wc -l) inputs"
