#!/usr/bin/env bash
# Installs what Korvell needs on Debian 12, by purpose:
#
#   scripts/install-deps.sh run build        what running the program on the simulator needs
#   scripts/install-deps.sh run build test   ... and the tests, benchmarks, fuzzing, packaging
#   scripts/install-deps.sh build package    what scripts/package.sh needs
#   scripts/install-deps.sh                  everything (the same as run build test)
#
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

# One package a line, so lists changed side by side merge cleanly.
RUN=(
  qt6-qpa-plugins       # Qt's window-system plugins: xcb, offscreen
  fonts-wqy-zenhei      # CJK glyphs for the dialog font
  fonts-wine            # a real Tahoma for the pressure readout
  xvfb                  # scripts/run-on-simulator.sh without a display
  xauth
  xdotool
  imagemagick           # its screenshot (import)
  libqt6sql6-sqlite     # the store of patients and takes: Qt's SQLite driver
)
BUILD=(
  cmake
  g++
  ninja-build
  pkg-config
  qt6-base-dev
  qt6-serialport-dev
  libgl-dev
  qt6-tools-dev         # translations: lrelease at build time, lupdate
  qt6-l10n-tools
  libedf-dev            # recording: the EDF+ writer
  libxcb1-dev           # the X11 connection's socket, widened for whole frames
)
TEST=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang                 # the fuzz target: libFuzzer
  libclang-rt-14-dev
  x11-apps
  desktop-file-utils    # packaging checks: desktop-file-validate
  appstream             # appstreamcli validate
  lintian
  man-db                # man --warnings on the manual pages
  biosig-tools          # an EDF+ reader that is not ours (save2gdf)
  poppler-utils         # a PDF reader that is not ours (pdftotext, pdffonts, pdftoppm)
  util-linux            # runuser: opening ports as an unprivileged user
  strace                # system calls counted by the display benchmark
  postgresql            # the store's tests start a server of their own
  libqt6sql6-psql       # Qt's PostgreSQL driver: a clinic's shared database
  sqlite3               # the store read back by a client that is not ours
)
PACKAGE=(
  dpkg-dev              # dpkg-shlibdeps: the package's dependencies
  file                  # how CPack tells the binaries among the files
)

purposes=("$@")
[ ${#purposes[@]} -eq 0 ] && purposes=(run build test)
wanted=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    run) wanted+=("${RUN[@]}") ;;
    build) wanted+=("${BUILD[@]}") ;;
    package) wanted+=("${PACKAGE[@]}") ;;
    # The tests check the package too.
    test) wanted+=("${TEST[@]}" "${PACKAGE[@]}") ;;
    *) echo "usage: scripts/install-deps.sh [run] [build] [test] [package]" >&2; exit 2 ;;
  esac
done

# The packages dpkg lists as installed; every wanted one not among them is missing.
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null |
  awk '$1 == "ii" { print $2 }' || true)
missing=()
for p in "${wanted[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
