#!/usr/bin/env bash
# Builds Korvell for release (the program and the simulator, no tests) and makes the Debian
# package korvell_<version>_amd64.deb; prints its path.
#
#   scripts/package.sh [output directory, default build-release]
#   KORVELL_BUILD=build-x scripts/package.sh    (build tree, default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KORVELL_BUILD:-build-release}
out=${1:-$build}
jobs=${KORVELL_JOBS:-$(nproc)}

scripts/install-deps.sh run build package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVELL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs"
mkdir -p "$out"
out=$(cd "$out" && pwd)
log=$(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$log"
