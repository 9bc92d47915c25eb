#!/usr/bin/env bash
# Installs what is missing, builds Korvell with warnings as errors and runs every test (the
# install tree and the Debian package among them, label packaging); then
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, a short fuzz of the
# receive path and a short soak against the sensor simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run build test
cmake -S . -B build -G Ninja -DKORVELL_BUILD_TESTS=ON -DKORVELL_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j2
# The display benchmark runs, briefly: one short round of two rows, no targets (a CI machine is
# too loaded for CPU figures to mean anything).
KORVELL_NO_BUILD=1 scripts/bench-display.sh --smoke

# Every test again with the sanitizers. Reports go to files as well as failing the test, so one
# from a child process (the simulator) cannot pass unnoticed.
cmake -S . -B build-asan -G Ninja -DKORVELL_BUILD_TESTS=ON -DKORVELL_WERROR=ON -DKORVELL_SANITIZE=ON \
  >/dev/null
cmake --build build-asan -j"$(nproc)"
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
status=0
ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan" \
  ctest --test-dir build-asan --output-on-failure -j2 || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/* >&2
  echo "sanitizers: reports above" >&2
  status=1
fi
[ "$status" -eq 0 ] || exit "$status"
echo "sanitizers: no reports"

scripts/fuzz.sh 30 receive
scripts/fuzz.sh 20 files
scripts/soak.sh --seconds 10
