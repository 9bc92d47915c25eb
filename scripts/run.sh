#!/usr/bin/env bash
# Installs what is missing, builds Korvell and runs it on the sensor simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
exec scripts/run-on-simulator.sh "$@"
