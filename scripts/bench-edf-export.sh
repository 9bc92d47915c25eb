#!/usr/bin/env bash
# A day's recording at the line rate, converted as a user converts it (korvell --export-edf):
# prints the conversion's peak memory and time, and exits non-zero when it fails or its peak
# reaches 100 MB. The CSV takes about 4 GB under $TMPDIR (or /tmp) while it runs.
#
#   scripts/bench-edf-export.sh [hours, default 24]
#   KORVELL_BUILD=build-x scripts/bench-edf-export.sh   (build tree, default build)
set -euo pipefail
cd "$(dirname "$0")/.."

source "$PWD/scripts/build-tree.sh"

hours=${1:-24}
require_whole_number "$hours" "scripts/bench-edf-export.sh [hours]"

scripts/install-deps.sh
configure_and_build "$build" -- korvell_bench_edf_export korvell
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/korvell_bench_edf_export" "$dir" --hours "$hours" --limit-mb 100
