#!/usr/bin/env bash
# The stream benchmark's matrix: the real main window (offscreen, in-process) on the sensor
# simulator at the line rate, page-flip and scrolling, default zoom and X zoom 10, 100 and
# 1,000 writes a second. Each row runs in a fresh process so its peak memory is its own.
# Prints one table and exits non-zero when a row misses a target.
#
#   scripts/bench-stream.sh [seconds per row, default 20]
#   KORVELL_BUILD=build-x scripts/bench-stream.sh   (build tree, default build)
set -euo pipefail
cd "$(dirname "$0")/.."

source "$PWD/scripts/build-tree.sh"

seconds=${1:-20}
require_whole_number "$seconds" "scripts/bench-stream.sh [seconds]"

scripts/install-deps.sh
configure_and_build "$build" -- korvell_bench_stream korvell-sensor-sim
bench="$build/bench/korvell_bench_stream"

export QT_QPA_PLATFORM=offscreen
status=0
rows=()
header=
while IFS= read -r name; do
  case "$name" in Stream/*) ;; *) continue ;; esac
  echo "== $name (${seconds} s)" >&2
  out=$("$bench" --seconds="$seconds" --benchmark_filter="^${name}\$" 2>/dev/null) || status=1
  header=$(printf '%s\n' "$out" | grep '^| mode' || true)
  row=$(printf '%s\n' "$out" | grep '^| ' | grep -v '^| mode' || true)
  rows+=("${row:-| $name | (no result) |}")
done < <("$bench" --benchmark_list_tests=true 2>/dev/null)

echo
echo "$header"
echo "|--------|------|----------|-------|-------------|----------|--------|--------|------------------------|---------|"
printf '%s\n' "${rows[@]}"
exit "$status"
