# shellcheck shell=bash
# Sourced by the scripts that run the built program in a real window: its children, waiting
# on a condition, and a virtual display of its own. Defines WORK, PIDS and DISPLAY.

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  # Last started first: the program goes before its display and its simulator.
  for (( i=${#PIDS[@]}-1; i>=0; i-- )); do
    kill "${PIDS[i]}" 2>/dev/null || true
    wait "${PIDS[i]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# Polls a condition every 0.05 s for at most $1 seconds.
wait_for() {
  local limit=$(( $1 * 20 )); shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.05; done
  return 1
}

# Xvfb picks a free display number itself and writes it once it accepts clients: no race with
# another virtual display started at the same moment. -noreset: otherwise the server resets
# whenever its last client leaves (a window search that found nothing yet), and a program
# connecting during the reset is refused. Exits with a message when it does not start.
start_virtual_display() {
  Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp -noreset \
    4>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  display_ready() { grep -q '^[0-9]' "$WORK/display" 2>/dev/null; }
  if ! wait_for 20 display_ready; then
    cat "$WORK/xvfb.log" >&2
    echo "Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -1 "$WORK/display")"
}

# The shown top-level window (a child of the root window) of process $1: found by the process,
# not by a title other windows may share. Prints nothing until it is shown.
top_window_of() { xdotool search --maxdepth 1 --onlyvisible --pid "$1" 2>/dev/null | head -1; }

# Clicks control $2 (IDC_OPEN_PORT, ...) of Korvell's main window $1 at its centre, where the
# window's template puts it: dialog units, x and width * 6 / 4, y and height * 12 / 8. $3 is
# the mouse button, 1 (left) by default.
click_control() {
  local template rect x y cx cy
  template="$(dirname "${BASH_SOURCE[0]}")/../res/DialogTemplates.cpp"
  rect=$(tr '\n' ' ' <"$template" | grep -o "{$2, \"$2\"[^}]*}" |
    grep -oE '[0-9]+, *[0-9]+, *[0-9]+, *[0-9]+, *0x' | head -1)
  [ -n "$rect" ] || { echo "no control $2 in $template" >&2; return 1; }
  read -r x y cx cy _ <<<"${rect//,/ }"
  xdotool mousemove --window "$1" $(( x * 6 / 4 + cx * 6 / 4 / 2 )) \
    $(( y * 12 / 8 + cy * 12 / 8 / 2 )) click "${3:-1}"
}
