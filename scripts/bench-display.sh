#!/usr/bin/env bash
# The display benchmark: the built program (build/korvell) in its real window on Xvfb (the xcb
# platform, as users run it) against the sensor simulator, driven with the clicks a person
# would make. Per row: CPU of the program over several rounds (min / median / max, % of one
# core, from the times /proc/<pid>/task/*/schedstat gives every thread), the bytes it writes a
# second (median; nearly all of them pixels and requests to the display server), peak resident
# memory,
# waveform repaints per second, the share of scrolling frames that moved the pixels shown
# (rather than painting them again), latency p50 / p99 from the write that finished a reply to
# the flush that showed it, measurements delivered against valid replies sent, and system calls
# per second, counted in a round of its own (strace -c -f; tracing slows every call, so that
# round's CPU is not used). Prints one table and exits non-zero when a row misses a target.
#
#   scripts/bench-display.sh [--seconds N] [--rounds N] [--smoke] [--against DIR]
#     --seconds  measured seconds per round, after a 2 s warm-up (default 10)
#     --rounds   CPU rounds per row (default 5)
#     --smoke    one short round of two rows, no targets: checks the benchmark runs (CI)
#     --against  also runs DIR/korvell (the build tree of another commit), in turn with this
#                build round after round, so both meet the same load; its rows come second,
#                measured against no target
#   KORVELL_BUILD=build-x scripts/bench-display.sh   (build tree, default build)
#   KORVELL_BENCH_ROWS="scroll 100 3.5 500,page 0 0.2 0" scripts/bench-display.sh
#              only these rows: mode, writes/s, CPU target %, system-call target (0: none)
#   KORVELL_MITSHM=1 scripts/bench-display.sh   (the program sends its pixels through shared
#              memory, the toolkit's default, instead of over the X connection)
#   KORVELL_BENCH_ANALYSIS=1 scripts/bench-display.sh   (the pulse analysis window open too,
#              from the waveform's menu, beside the main window: what it costs is the difference
#              to the same rows without it)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
rounds=5
smoke=0
against=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --smoke) smoke=1; seconds=3; rounds=1; shift ;;
    --against) against=$(cd "$2" && pwd); shift 2 ;;
    *) echo "usage: scripts/bench-display.sh [--seconds N] [--rounds N] [--smoke] [--against DIR]" >&2
       exit 2 ;;
  esac
done
case "$seconds$rounds" in
  *[!0-9]*) echo "--seconds and --rounds take whole numbers" >&2; exit 2 ;;
esac
source "$PWD/scripts/build-tree.sh"
warmup=2

if [ "${KORVELL_NO_BUILD:-0}" != 1 ]; then
  scripts/install-deps.sh
  # The tests on, whatever the tree was last configured with (scripts/run.sh turns them off):
  # the report is one of their targets.
  configure_and_build "$build" -- korvell korvell-sensor-sim korvell_display_report
fi
korvell="$PWD/$build/korvell"
sim="$PWD/$build/korvell-sensor-sim"
report="$PWD/$build/bench/korvell_display_report"

source "$PWD/scripts/virtual-display.sh"
die() { echo "bench-display: $*" >&2; exit 1; }
forget_pid() {
  local keep=() p
  for p in "${PIDS[@]}"; do [ "$p" = "$1" ] || keep+=("$p"); done
  PIDS=("${keep[@]}")
}

# One virtual display for every round; the program is what is measured, not the server.
start_virtual_display
export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME || true

# CPU nanoseconds of every thread of a process so far.
cpu_ns() {
  local sum=0 t v
  for t in /proc/"$1"/task/*/schedstat; do
    read -r v _ <"$t" 2>/dev/null || continue
    sum=$(( sum + v ))
  done
  echo "$sum"
}
now_ns() { date +%s%N; }
# Bytes the process has read so far (every descriptor): still once the line has gone quiet.
read_count() { awk '/^rchar:/ {print $2}' /proc/"$1"/io 2>/dev/null; }
# Bytes it has written so far: nearly all of them to the display server, as the sensor's
# commands are a few bytes and no recording runs.
written_count() { awk '/^wchar:/ {print $2}' /proc/"$1"/io 2>/dev/null; }

# Runs one round. $1 page|scroll, $2 writes per second (0: port open, no data), $3 trace
# (1: count system calls instead of CPU), $4 the program. Sets R_CPU, R_WRITTEN (KB/s),
# R_RSS, R_FIGURES, R_SYSCALLS, R_TOP.
run_round() {
  local mode=$1 writes=$2 trace=$3 program=$4
  local dir="$WORK/round"
  rm -rf "$dir"; mkdir -p "$dir"
  mkfifo "$dir/sim.out"
  local simargs=(--rate 2844 --timestamps-file "$dir/timestamps")
  [ "$writes" -gt 0 ] && simargs+=(--writes-per-second "$writes")
  "$sim" "${simargs[@]}" >"$dir/sim.out" 2>"$dir/sim.err" &
  local simpid=$!
  PIDS+=($simpid)
  local pty
  exec 3<"$dir/sim.out"
  read -r -t 10 pty <&3 || { cat "$dir/sim.err" >&2; die "the simulator did not start"; }
  cat <&3 >/dev/null &
  exec 3<&-

  # Settings of the round's own: the user's are neither read nor changed.
  XDG_CONFIG_HOME="$dir/config" KORVELL_COM1=$pty KORVELL_PROBE_FILE="$dir/probe" "$program" \
    2>"$dir/korvell.err" &
  local kpid=$!
  PIDS+=($kpid)
  local wid=""
  window_shown() { wid=$(top_window_of "$kpid"); [ -n "$wid" ]; }
  wait_for 30 window_shown || die "Korvell's window did not appear"
  port_open() {
    local fd
    for fd in /proc/"$kpid"/fd/*; do [ "$(readlink "$fd" 2>/dev/null)" = "$pty" ] && return 0; done
    return 1
  }
  port_closed() { ! port_open; }
  received() { grep -q "^F0 2F 01 $1" "$dir/sim.err"; }

  if [ "$mode" = scroll ]; then
    # The view's context menu: 波形显示 (the fourth entry) > 滚动显示 (the second). The keys
    # wait for the menu's own window: sent before it, they would go to the dialog's buttons.
    windows() { xdotool search --maxdepth 1 --onlyvisible --pid "$kpid" 2>/dev/null | wc -l; }
    local nWindows; nWindows=$(windows)
    menu_shown() { [ "$(windows)" -gt "$nWindows" ]; }
    menu_gone() { [ "$(windows)" -le "$nWindows" ]; }
    click_control "$wid" IDC_WAVE_FRAME 3
    wait_for 5 menu_shown || die "the view's context menu did not appear"
    xdotool key --delay 60 Down Down Down Down Right Down Return
    wait_for 5 menu_gone || die "the view's context menu did not close"
  fi
  if [ "${KORVELL_BENCH_ANALYSIS:-0}" = 1 ]; then
    # The view's context menu, its last entry (Up lands there first): 脉图分析... The window
    # opens beside the main one, or over it on a screen too small for both: moved to the main
    # window's right edge, out of the way of the clicks below.
    local awid="" nBefore X Y WIDTH HEIGHT SCREEN WINDOW
    shown() { xdotool search --onlyvisible --pid "$kpid" 2>/dev/null | wc -l; }
    nBefore=$(shown)
    menu_up() { [ "$(shown)" -gt "$nBefore" ]; }
    analysis_shown() {
      awid=$(xdotool search --all --onlyvisible --pid "$kpid" --name "脉图分析|Pulse analysis" \
        2>/dev/null | head -1)
      [ -n "$awid" ]
    }
    click_control "$wid" IDC_WAVE_FRAME 3
    wait_for 5 menu_up || die "the view's context menu did not appear"
    xdotool key --delay 60 Up Return
    wait_for 10 analysis_shown || die "the analysis window did not open"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool windowmove "$awid" $(( X + WIDTH )) "$Y"
  fi
  # One click each, however long the program takes: a second one would close the port again.
  click_control "$wid" IDC_OPEN_PORT
  wait_for 30 port_open || die "Korvell did not open $pty"
  if [ "$writes" -gt 0 ]; then
    click_control "$wid" IDC_START
    wait_for 30 received 32 || die "the simulator received no start command"
  fi
  sleep "$warmup"

  R_SYSCALLS=""; R_TOP=""; R_CPU=""; R_WRITTEN=""
  if [ "$trace" = 1 ]; then
    strace -c -f -q -p "$kpid" -o "$dir/strace" 2>"$dir/strace.err" &
    local spid=$!
    sleep "$seconds"
    kill -INT "$spid" 2>/dev/null || true
    wait "$spid" 2>/dev/null || true
    # Per-call lines: % time, seconds, usecs/call, calls, [errors], name.
    # strace writes no table for a process that made no call at all.
    if [ -e "$dir/strace" ] && [ ! -s "$dir/strace" ] && [ ! -s "$dir/strace.err" ]; then
      R_SYSCALLS=0; R_TOP="none"
    elif [ -s "$dir/strace" ]; then
      R_SYSCALLS=$(awk -v s="$seconds" '$NF!="total" && $4 ~ /^[0-9]+$/ {n+=$4} END {printf "%.0f", n/s}' "$dir/strace")
      R_TOP=$(awk -v s="$seconds" '$NF!="total" && $4 ~ /^[0-9]+$/ {print $4, $NF}' "$dir/strace" |
        sort -rn | head -5 | awk -v s="$seconds" '{printf "%s%s %.0f", sep, $2, $1/s; sep=", "}')
    fi
  else
    local c0 t0 w0 c1 t1 w1
    c0=$(cpu_ns "$kpid"); t0=$(now_ns); w0=$(written_count "$kpid")
    sleep "$seconds"
    c1=$(cpu_ns "$kpid"); t1=$(now_ns); w1=$(written_count "$kpid")
    R_CPU=$(awk -v c=$(( c1 - c0 )) -v t=$(( t1 - t0 )) 'BEGIN {printf "%.2f", 100 * c / t}')
    R_WRITTEN=$(awk -v w=$(( w1 - w0 )) -v t=$(( t1 - t0 )) 'BEGIN {printf "%.0f", w / 1024 / (t / 1e9)}')
  fi
  R_RSS=$(awk '/^VmHWM:/ {printf "%.1f", $2 / 1024}' /proc/"$kpid"/status)

  # The simulator is held mid-stream (it completes the frame in progress, then writes nothing),
  # so its record of what it wrote is final: every valid reply in it must reach the window
  # once the program has gone quiet.
  kill -USR1 "$simpid"
  held() { grep -q "holding" "$dir/sim.err"; }
  wait_for 5 held || die "the simulator did not hold its stream"
  local last=-1 still=0 now
  for _ in $(seq 60); do
    sleep 0.25
    now=$(read_count "$kpid")
    if [ "$now" = "$last" ]; then still=$(( still + 1 )); else still=0; fi
    [ "$still" -ge 4 ] && break
    last=$now
  done
  cp "$dir/timestamps" "$dir/timestamps.final" 2>/dev/null || : >"$dir/timestamps.final"
  click_control "$wid" IDC_EXIT
  wait_for 30 bash -c "! kill -0 $kpid 2>/dev/null" || true
  kill "$kpid" 2>/dev/null || true
  wait "$kpid" 2>/dev/null || true
  forget_pid "$kpid"
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
  forget_pid "$simpid"
  R_FIGURES=""
  if [ "$writes" -gt 0 ]; then
    R_FIGURES=$("$report" "$dir/probe" "$dir/timestamps.final" "$warmup") ||
      die "no figures: $(cat "$dir/korvell.err")"
    case "$R_FIGURES" in "mode=$mode "*) ;; *) die "the window ran in the wrong mode: $R_FIGURES" ;; esac
  fi
}

field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
# min / median / max of the numbers given.
spread() {
  printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {
    m = (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2
    printf "%.1f / %.1f / %.1f", v[1], m, v[NR]}'
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
over() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b)}'; }

# mode, writes per second, CPU target %, system-call target per second (0: none).
if [ "$smoke" = 1 ]; then
  ROWS=("page 100 0 0" "scroll 100 0 0")
else
  ROWS=("page 100 2.5 500" "scroll 100 3.5 500" "page 1400 6 0" "scroll 1400 6 0" "page 0 0.2 0")
  [ -n "${KORVELL_BENCH_ROWS:-}" ] && IFS=, read -ra ROWS <<<"$KORVELL_BENCH_ROWS"
fi
# This build first; with --against, the other build in turn with it, round after round.
programs=("$korvell")
names=("")
if [ -n "$against" ]; then
  programs+=("$against/korvell")
  names+=(" against")
fi
status=0
lines=()
misses=()
for row in "${ROWS[@]}"; do
  read -r mode writes cpu_max sys_max <<<"$row"
  label="$mode"; [ "$writes" = 0 ] && label="port open, no data"
  echo "== $label, $writes writes/s: $rounds x ${seconds} s, and a round counting system calls" >&2
  # Per program: space-separated figures of each round, and sums.
  cpus=(); written=(); paints=(); moved=(); p50s=(); p99s=(); rss=(); delivered=(); sent=(); lost=(); sys=()
  for r in $(seq "$rounds"); do
    for i in "${!programs[@]}"; do
      run_round "$mode" "$writes" 0 "${programs[$i]}"
      cpus[i]+=" $R_CPU"
      written[i]+=" $R_WRITTEN"
      over "$R_RSS" "${rss[i]:-0}" && rss[i]=$R_RSS
      if [ -n "$R_FIGURES" ]; then
        paints[i]+=" $(field "$R_FIGURES" paints_per_s)"
        m=$(field "$R_FIGURES" moved_pct)
        [ "$mode" = scroll ] && [ "$m" != - ] && moved[i]+=" $m"
        p50s[i]+=" $(field "$R_FIGURES" p50_ms)"
        p99s[i]+=" $(field "$R_FIGURES" p99_ms)"
        delivered[i]=$(( ${delivered[i]:-0} + $(field "$R_FIGURES" delivered) ))
        sent[i]=$(( ${sent[i]:-0} + $(field "$R_FIGURES" valid_sent) ))
        lost[i]=$(( ${lost[i]:-0} + $(field "$R_FIGURES" lost) ))
      fi
      echo "   round $r${names[i]}: CPU $R_CPU %, written $R_WRITTEN KB/s, RSS $R_RSS MB ${R_FIGURES}" >&2
    done
  done
  for i in "${!programs[@]}"; do
    run_round "$mode" "$writes" 1 "${programs[$i]}"
    sys[i]=${R_SYSCALLS:-n/a}
    echo "   system calls/s${names[i]}: ${sys[i]} (${R_TOP:-strace gave nothing: $(head -c 200 "$WORK/round/strace.err" 2>/dev/null)})" >&2
  done

  for i in "${!programs[@]}"; do
    # shellcheck disable=SC2086  # the figures are space-separated on purpose
    cpu_med=$(median ${cpus[i]})
    if [ -n "${paints[i]:-}" ]; then
      # shellcheck disable=SC2086
      { pmed=$(median ${paints[i]}); p50=$(median ${p50s[i]}); p99max=$(printf '%s\n' ${p99s[i]} | sort -g | tail -1); }
      lat="$p50 / $p99max"; del="${delivered[i]} / ${sent[i]}"
    else
      pmed="-"; lat="-"; del="-"; p99max=0
    fi
    mmed="-"
    # shellcheck disable=SC2086
    [ -n "${moved[i]:-}" ] && mmed=$(median ${moved[i]})
    # shellcheck disable=SC2086
    lines+=("| $(printf '%-18s' "$label${names[i]}") | $(printf '%5s' "$writes") | $(spread ${cpus[i]}) | $(printf '%5s' "${sys[i]}") | $(median ${written[i]}) | ${rss[i]} | $pmed | $mmed | $lat | $del |")
    # The targets are this build's.
    [ "$i" = 0 ] || continue
    if [ "$smoke" = 0 ]; then
      over "$cpu_med" "$cpu_max" && misses+=("$label $writes writes/s: CPU median $cpu_med % over $cpu_max %")
      [ "$sys_max" != 0 ] && [ "${sys[i]}" != n/a ] && over "${sys[i]}" "$sys_max" &&
        misses+=("$label $writes writes/s: ${sys[i]} system calls/s over $sys_max")
      [ "$pmed" != - ] && over "$pmed" 63.5 && misses+=("$label $writes writes/s: $pmed paints/s, more than one per frame")
      [ "$mmed" != - ] && over 90 "$mmed" && misses+=("$label $writes writes/s: $mmed % of scrolling frames moved, under 90 %")
      over "$p99max" 20 && misses+=("$label $writes writes/s: p99 latency $p99max ms over 20 ms")
      over "${rss[i]}" 80 && misses+=("$label $writes writes/s: peak RSS ${rss[i]} MB over 80 MB")
    fi
    [ "$smoke" = 0 ] && { [ "${lost[i]:-0}" -gt 0 ] || [ "${delivered[i]:-0}" != "${sent[i]:-0}" ]; } &&
      misses+=("$label $writes writes/s: ${lost[i]:-0} of ${sent[i]:-0} valid replies lost")
  done
done

echo
with=""
[ "${KORVELL_BENCH_ANALYSIS:-0}" = 1 ] && with=", the pulse analysis window open"
echo "Real display (Xvfb, xcb)${with}, ${rounds} round(s) of ${seconds} s per row after a ${warmup} s warm-up; load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
[ -n "$against" ] && echo "Rows marked 'against': $against/korvell, run in turn with this build"
echo "| mode               | writes/s | CPU % min / median / max | syscalls/s | written KB/s | peak RSS MB | paints/s | moved % | latency p50 / p99 ms | delivered / valid sent |"
echo "|--------------------|---------:|-------------------------:|-----------:|-------------:|------------:|---------:|--------:|---------------------:|-----------------------:|"
printf '%s\n' "${lines[@]}"
for m in "${misses[@]}"; do echo "MISSED: $m"; status=1; done
exit "$status"
