#!/usr/bin/env bash
# Installs what running needs, builds the program and the simulator (no tests) and runs Korvell
# on the sensor simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run build
cmake -S . -B build -G Ninja -DKORVELL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target korvell korvell-sensor-sim
exec scripts/run-on-simulator.sh "$@"
