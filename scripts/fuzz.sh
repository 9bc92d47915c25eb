#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for the given number of seconds (default 60): receive, the receive
# path; files, the file commands on mutated recordings, on a tmpfs of their own when root can
# mount one (a damaged file never fills a real disk). Prints the executions and exits non-zero
# on a crash, leaving the input in build-fuzz/artifacts.
#
#   scripts/fuzz.sh [seconds] [receive|files]...
set -euo pipefail
cd "$(dirname "$0")/.."

source "$PWD/scripts/build-tree.sh"

seconds=${1:-60}
require_whole_number "$seconds" "scripts/fuzz.sh [seconds] [receive|files]..."
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(receive files)

CC=clang CXX=clang++ configure_and_build build-fuzz -DKORVELL_FUZZ=ON -- \
  "${targets[@]/#/korvell_fuzz_}"

# run_fuzzer NAME MAX_LEN SEEDS: the checked-in seeds stay as they are; what the fuzzer finds
# goes to a working corpus of its own.
run_fuzzer() {
  local name=$1 max_len=$2 seeds=$3
  local corpus=build-fuzz/corpus-$name
  [ "$name" != receive ] || corpus=build-fuzz/corpus
  mkdir -p "$corpus" build-fuzz/artifacts
  local log=build-fuzz/fuzz-$name.log
  local marker=build-fuzz/artifacts/.run-start-$name
  touch "$marker"
  local status=0
  local run=(build-fuzz/korvell_fuzz_"$name" -max_total_time="$seconds" -max_len="$max_len"
             -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 -close_fd_mask=1
             -artifact_prefix=build-fuzz/artifacts/ "$corpus" "$seeds")
  if [ "$name" = files ] && [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    local tmp
    tmp=$(mktemp -d)
    unshare --mount --propagation private bash -c \
      'mount -t tmpfs -o size=256m,mode=0700 tmpfs "$0" && TMPDIR="$0" exec "$@"' \
      "$tmp" "${run[@]}" >"$log" 2>&1 || status=$?
    rmdir "$tmp"
  else
    [ "$name" != files ] || echo "fuzz: files on the real disk: mounting a tmpfs needs root"
    "${run[@]}" >"$log" 2>&1 || status=$?
  fi
  local execs crashes
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  crashes=$(find build-fuzz/artifacts -type f ! -name '.run-start*' -newer "$marker" 2>/dev/null | wc -l)
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzz $name: FAILED after ${execs:-?} executions (status $status); inputs in build-fuzz/artifacts" >&2
    exit 1
  fi
  echo "fuzz $name: ${seconds} s, ${execs:-?} executions, ${crashes} crashes, corpus $(ls "$corpus" | wc -l) inputs"
}

for target in "${targets[@]}"; do
  case "$target" in
    receive) run_fuzzer receive 16384 fuzz/corpus ;;
    files) run_fuzzer files 65536 fuzz/corpus-files ;;
    *) echo "usage: scripts/fuzz.sh [seconds] [receive|files]..." >&2; exit 2 ;;
  esac
done
