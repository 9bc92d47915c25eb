#!/usr/bin/env bash
# Soak and fault run: the real main window (offscreen, in-process) on the sensor simulator over
# a pseudo-terminal. 20 unplug and replug cycles; the line rate with noise, bad checksums and
# split frames for the given time (every valid reply delivered exactly once, memory flat); a
# burst of more than 20,480 bytes at once. Exits non-zero when a check fails.
#
#   scripts/soak.sh [--seconds N] [--cycles N]      (defaults 600 s, 20 cycles)
#   KORVELL_BUILD=build-x scripts/soak.sh ...       (build tree, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
source "$PWD/scripts/build-tree.sh"

seconds=600
cycles=20
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=${2:?}; shift 2 ;;
    --cycles) cycles=${2:?}; shift 2 ;;
    *) echo "usage: scripts/soak.sh [--seconds N] [--cycles N]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
configure_and_build "$build" -- korvell_soak korvell-sensor-sim

# Each command the window sends is traced on standard error; the verdicts go to standard output.
log="$build/soak.log"
QT_QPA_PLATFORM=offscreen "$build/bench/korvell_soak" --seconds="$seconds" --cycles="$cycles" \
  2>"$log"
