#!/usr/bin/env bash
# A take end to end: the built program under Xvfb on the simulator, an examination opened from
# its command line with the name read from standard input, one observation clicked through;
# then the take as sqlite3 reads the database, its EDF+ as biosig's save2gdf and the header
# bytes read it, its report and the visit's report as pdftotext reads them, and the visit
# exported with and without --anonymise, its folder and files private.
#
#   take-end-to-end.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
for tool in Xvfb xdotool sqlite3 save2gdf pdftotext; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$src/scripts/virtual-display.sh"

fail() {
  echo "FAIL: $*" >&2
  find "$XDG_DATA_HOME" "$HOME" -maxdepth 4 >&2 2>/dev/null || true
  [ -n "${KORVELL_TEST_SHOT:-}" ] && import -window root "$KORVELL_TEST_SHOT" 2>/dev/null
  exit 1
}
# Prints what failed with its context.
expect_in() {  # NAME TEXT PATTERN
  grep -qF -- "$3" <<<"$2" || { printf '%s\n' "$2" >&2; fail "$1: no '$3'"; }
}
expect_not_in() {
  if grep -qF -- "$3" <<<"$2"; then printf '%s\n' "$2" >&2; fail "$1: holds '$3'"; fi
}
mode_of() { stat -c %a "$1"; }

export XDG_DATA_HOME=$WORK/data HOME=$WORK/home
mkdir -p "$HOME"
korvell=$build/korvell
db=$XDG_DATA_HOME/Korvell/korvell.sqlite
name="张三"

mkfifo "$WORK/sim.out"
"$build/korvell-sensor-sim" >"$WORK/sim.out" 2>"$WORK/sim.err" &
PIDS+=($!)
exec 3<"$WORK/sim.out"
read -r -t 10 PTY <&3 || fail "the simulator did not start: $(cat "$WORK/sim.err")"
cat <&3 >/dev/null &

start_virtual_display
"$korvell" --lang zh --patient P1 --patient-name - --patient-latin "Zhang San" --sex F \
  --birth 1980-05-02 --hand left --position cun --depth medium --port "$PTY" \
  <<<"$name" 2>"$WORK/korvell.err" &
KPID=$!
PIDS+=($KPID)

# The main window, not the examination window the command line opened beside it.
WID=""
main_window() {
  local w
  for w in $(xdotool search --maxdepth 1 --onlyvisible --pid "$KPID" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w")" != "检查" ] && { WID=$w; return 0; }
  done
  return 1
}
examination_shown() { [ "$(xdotool search --maxdepth 1 --onlyvisible --pid "$KPID" 2>/dev/null | wc -l)" -ge 2 ]; }
wait_for 30 examination_shown || fail "the examination window did not open"
wait_for 30 main_window || fail "Korvell's window did not appear"
xdotool windowraise "$WID"
port_open() {
  local fd
  for fd in /proc/"$KPID"/fd/*; do [ "$(readlink "$fd" 2>/dev/null)" = "$PTY" ] && return 0; done
  return 1
}
click_control "$WID" IDC_OPEN_PORT
wait_for 30 port_open || fail "Korvell did not open $PTY"
click_control "$WID" IDC_START
# Twenty-five seconds of pulse at the simulator's 250 a second, some twenty-five beats.
enough_rows() {
  local csv
  csv=$(ls "$XDG_DATA_HOME"/Korvell/takes/*.csv 2>/dev/null | grep -v -- '-beats.csv$' | head -1)
  [ -n "$csv" ] && [ "$(wc -l <"$csv")" -ge 6250 ]
}
wait_for 30 enough_rows || fail "the take's CSV did not grow: $(cat "$WORK/korvell.err")"
click_control "$WID" IDC_STOP
stored() { [ "$(sqlite3 "$db" "SELECT count(*) FROM take WHERE state = 'complete'" 2>/dev/null)" = 1 ]; }
wait_for 60 stored || fail "the take was not stored: $(cat "$WORK/korvell.err")"
kill "$KPID"
wait "$KPID" || true

# The database: the patient as given, the take at its place with its beats and its samples.
patient=$(sqlite3 -separator '|' "$db" "SELECT code, name, latin_name, sex, birth_date FROM patient")
[ "$patient" = "P1|$name|Zhang San|F|1980-05-02" ] || fail "patient row: $patient"
take=$(sqlite3 -separator '|' "$db" \
  "SELECT t.uuid, e.uuid, t.hand, t.position, t.depth FROM take t JOIN examination e ON e.id = t.examination_id")
IFS='|' read -r take_uuid exam_uuid hand position depth <<<"$take"
[ "$hand|$position|$depth" = "left|cun|medium" ] || fail "take row: $take"
beats=$(sqlite3 "$db" "SELECT count(*) FROM beat b JOIN take t ON t.id = b.take_id")
[ "$beats" -ge 20 ] || fail "$beats beats stored"
[ "$(sqlite3 "$db" "SELECT length(csv) > 0 FROM take")" = 1 ] || fail "no samples stored"
operator=$(sqlite3 "$db" "SELECT operator_name FROM examination")

# The take's files: private, its identity in the CSV without the name.
takes=$XDG_DATA_HOME/Korvell/takes
csv=$(ls "$takes"/*.csv | grep -v -- '-beats.csv$' | head -1)
edf=${csv%.csv}.edf
[ "$(mode_of "$takes")" = 700 ] || fail "takes folder mode $(mode_of "$takes")"
for f in "$csv" "$edf"; do [ "$(mode_of "$f")" = 600 ] || fail "$f mode $(mode_of "$f")"; done
expect_in "CSV header" "$(head -12 "$csv")" "# take $take_uuid"
expect_in "CSV header" "$(head -12 "$csv")" "# patient P1"
expect_not_in "CSV" "$(cat "$csv")" "$name"
expect_not_in "CSV" "$(cat "$csv")" "Zhang"

# The EDF+ as biosig reads it, and its patient and recording fields as written.
gdf=$(save2gdf -JSON "$edf" 2>/dev/null)
expect_in "save2gdf" "$gdf" '"Id"	: "P1"'
expect_in "save2gdf" "$gdf" '"Gender"	: "Female"'
patient_field=$(dd if="$edf" bs=1 skip=8 count=80 2>/dev/null)
recording_field=$(dd if="$edf" bs=1 skip=88 count=80 2>/dev/null)
expect_in "EDF+ patient field" "$patient_field" "P1 F 02-MAY-1980 Zhang_San"
expect_in "EDF+ recording field" "$recording_field" "Startdate "
expect_in "EDF+ recording field" "$recording_field" " ${exam_uuid%%-*} ${operator// /_} Korvell"
LC_ALL=C grep -q '[^ -~]' <<<"$patient_field$recording_field" && fail "EDF+ header text not ASCII"

# The take's report, with its patient, visit and place.
"$korvell" --report "$csv" -o "$WORK/take.pdf" 2>/dev/null
text=$(pdftotext -layout "$WORK/take.pdf" -)
for want in "P1 · $name · 女" "左手 寸 中" "$operator"; do expect_in "take report" "$text" "$want"; done

# The visit's report from the database.
"$korvell" --examination-report "$exam_uuid" -o "$WORK/exam.pdf" 2>/dev/null
text=$(pdftotext -layout "$WORK/exam.pdf" -)
for want in "Korvell 检查报告" "P1 · $name · 女" "左手 寸" "六部平均脉搏波"; do
  expect_in "examination report" "$text" "$want"
done

# The visit exported, then exported anonymised: the same files, private, the name only in the
# first.
for run in named anonymised; do
  out=$WORK/export-$run
  args=()
  [ $run = anonymised ] && args=(--anonymise)
  "$korvell" --export-examination "$exam_uuid" -o "$out" "${args[@]}" 2>/dev/null ||
    fail "--export-examination $run exited $?"
  [ "$(mode_of "$out")" = 700 ] || fail "$run folder mode $(mode_of "$out")"
  base=$out/take-01-left-cun-medium
  for f in "$base.csv" "$base.edf" "$base-beats.csv" "$base.pdf" "$out/takes.csv"; do
    [ -f "$f" ] || fail "$run: no $f"
    [ "$(mode_of "$f")" = 600 ] || fail "$run: $f mode $(mode_of "$f")"
  done
  expect_not_in "$run file names" "$(ls "$out")" "Zhang"
  expect_in "$run takes.csv" "$(cat "$out/takes.csv")" "$take_uuid,$exam_uuid,P1,"
  expect_not_in "$run takes.csv" "$(cat "$out/takes.csv")" "$name"
  patient_field=$(dd if="$base.edf" bs=1 skip=8 count=80 2>/dev/null)
  report=$(pdftotext -layout "$base.pdf" -)
  if [ $run = named ]; then
    expect_in "$run EDF+" "$patient_field" "P1 F 02-MAY-1980 Zhang_San"
    expect_in "$run report" "$report" "$name"
  else
    expect_in "$run EDF+" "$patient_field" "P1 F X X "
    expect_not_in "$run report" "$report" "$name"
    expect_in "$run report" "$report" "P1 · X · 女 · --"
  fi
done
echo "PASS"
