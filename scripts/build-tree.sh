# shellcheck shell=bash
# Sourced by the scripts that build what they then run (benchmarks, soak, fuzzing): the build
# tree, a check of a numeric argument, and one way to configure a tree and build some targets.
#
#   KORVELL_BUILD=build-x   the build tree (default build)
#   KORVELL_JOBS=N          compile jobs (default 2: the machine is shared with what is measured)

# shellcheck disable=SC2034  # read by the scripts that source this
build=${KORVELL_BUILD:-build}
jobs=${KORVELL_JOBS:-2}

# require_whole_number VALUE USAGE: exits 2 with USAGE unless VALUE is a whole number.
require_whole_number() {
  case "$1" in
    '' | *[!0-9]*) echo "usage: $2" >&2; exit 2 ;;
  esac
}

# configure_and_build DIR [cmake options...] -- TARGET...: with the tests and warnings as errors,
# as CI builds them, so a benchmark measures the code the suite checked.
configure_and_build() {
  local dir=$1 options=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  cmake -S . -B "$dir" -G Ninja -DKORVELL_BUILD_TESTS=ON -DKORVELL_WERROR=ON "${options[@]}" \
    >/dev/null
  cmake --build "$dir" -j"$jobs" --target "$@"
}
