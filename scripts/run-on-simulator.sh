#!/usr/bin/env bash
# Runs the built Korvell on the sensor simulator: `korvell --port PTY` starts with the
# simulator's pseudo-terminal chosen in the port list. On a display (DISPLAY set) it simply
# starts the program: open the port, start an observation and watch. Without one it runs
# everything under Xvfb, clicks open and start itself, waits a few seconds, saves a screenshot
# and prints its path.
#
#   scripts/run-on-simulator.sh [--screenshot PATH] [--seconds N] [simulator options...]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${KORVELL_BUILD:-build}
SHOT="$PWD/korvell-screenshot.png"
SECONDS_TO_WAIT=4
SIM_ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) SHOT=$2; shift 2 ;;
    --seconds) SECONDS_TO_WAIT=$2; shift 2 ;;
    *) SIM_ARGS+=("$1"); shift ;;
  esac
done

# A tree another script left without the program (a release tree, a configure only) gets it
# built, as scripts/run.sh builds it.
if [ ! -x "$BUILD/korvell" ] || [ ! -x "$BUILD/korvell-sensor-sim" ]; then
  scripts/install-deps.sh run build
  [ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DKORVELL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" --target korvell korvell-sensor-sim
fi

source "$PWD/scripts/virtual-display.sh"

# The simulator prints its pseudo-terminal's path as its first line.
mkfifo "$WORK/sim.out"
"$BUILD/korvell-sensor-sim" "${SIM_ARGS[@]}" >"$WORK/sim.out" 2>"$WORK/sim.err" &
PIDS+=($!)
exec 3<"$WORK/sim.out"
read -r -t 10 PTY <&3 || { echo "the simulator did not start" >&2; cat "$WORK/sim.err" >&2; exit 1; }
cat <&3 >/dev/null &
echo "Sensor simulator on $PTY"

if [ -n "${DISPLAY:-}" ]; then
  echo "$PTY is chosen in the port list: click 打开设备 (open), then 开始观察 (start)."
  "$BUILD/korvell" --port "$PTY"
  exit 0
fi

# No display: a virtual one, and the clicks a person would make. Every step waits on what it
# needs (the display, the window, the open port, the start frame at the simulator) with a
# deadline, so a loaded machine is slower but not wrong.
die() { echo "$*" >&2; exit 1; }
start_virtual_display

"$BUILD/korvell" --port "$PTY" &
KPID=$!
PIDS+=($KPID)
WID=""
window_shown() { WID=$(top_window_of "$KPID"); [ -n "$WID" ]; }
wait_for 30 window_shown || die "Korvell's window did not appear"

port_open() {
  local fd
  for fd in /proc/"$KPID"/fd/*; do [ "$(readlink "$fd" 2>/dev/null)" = "$PTY" ] && return 0; done
  return 1
}
start_received() { grep -q '^F0 2F 01 32' "$WORK/sim.err"; }

# One click each, however long the program takes to act on it: a second click on 打开设备
# would close the port again.
click_control "$WID" IDC_OPEN_PORT
wait_for 30 port_open || die "Korvell did not open $PTY"
click_control "$WID" IDC_START
wait_for 30 start_received || die "the simulator received no start command"
sleep "$SECONDS_TO_WAIT"
import -window "$WID" "$SHOT"
echo "Screenshot: $SHOT"
