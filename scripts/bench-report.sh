#!/usr/bin/env bash
# The pulse report's cost: korvell --report on an hour's recording at 250 samples a second (and
# ten minutes), its CPU time, peak memory, pages and file size. Prints one table and exits
# non-zero when a row misses a target (5 s of CPU, 300 MB, 1 MB a page).
#
#   scripts/bench-report.sh [seconds, default 3600]
#   KORVELL_BUILD=build-x scripts/bench-report.sh   (build tree, default build)
set -euo pipefail
cd "$(dirname "$0")/.."

source "$PWD/scripts/build-tree.sh"

seconds=${1:-3600}
require_whole_number "$seconds" "scripts/bench-report.sh [seconds]"

scripts/install-deps.sh
configure_and_build "$build" -- korvell_bench_report
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/korvell_bench_report" "$seconds" "$work" 2>/dev/null
