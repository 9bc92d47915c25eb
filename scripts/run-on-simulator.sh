#!/usr/bin/env bash
# Runs the built Korvell on the sensor simulator, with COM1 pointing at the simulator's
# pseudo-terminal. On a display (DISPLAY set) it simply starts the program: open the port,
# start an observation and watch. Without one it runs everything under Xvfb, clicks open and
# start itself, waits a few seconds, saves a screenshot and prints its path.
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

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The simulator prints its pseudo-terminal's path as its first line.
mkfifo "$WORK/sim.out"
"$BUILD/korvell-sensor-sim" "${SIM_ARGS[@]}" >"$WORK/sim.out" 2>"$WORK/sim.err" &
PIDS+=($!)
exec 3<"$WORK/sim.out"
read -r -t 10 PTY <&3 || { echo "the simulator did not start" >&2; cat "$WORK/sim.err" >&2; exit 1; }
cat <&3 >/dev/null &
export KORVELL_COM1=$PTY
echo "Sensor simulator on $PTY (COM1)"

if [ -n "${DISPLAY:-}" ]; then
  echo "Choose COM1, click 打开设备 (open), then 开始观察 (start)."
  "$BUILD/korvell"
  exit 0
fi

# No display: a virtual one, and the clicks a person would make.
for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=":$n"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

"$BUILD/korvell" &
KPID=$!
PIDS+=($KPID)
WID=""
for _ in $(seq 100); do
  WID=$(xdotool search --name "SV-4405" 2>/dev/null | head -1) && [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || { echo "Korvell's window did not appear" >&2; exit 1; }

# Button centres in window pixels: dialog units x*6/4, y*12/8.
click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; }
sleep 0.5
click 871 441   # 打开设备 (open the port)
sleep 1.5
click 871 475   # 开始观察 (start observing)
sleep "$SECONDS_TO_WAIT"
import -window "$WID" "$SHOT"
echo "Screenshot: $SHOT"
