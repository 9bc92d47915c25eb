#!/usr/bin/env bash
# Korvell's file commands (--analyse, --export-edf, --report) on damaged and hostile input, one
# table row each: what is run, the exit status and a fragment of standard error it must give,
# and that no temporary file is left behind; rows that need a small disk run on a tmpfs the
# test mounts itself in a mount namespace of its own, which goes with the test however it ends.
#
#   file-commands.sh KORVELL DATA_DIR
set -uo pipefail

korvell=$(realpath "$1")
data=$(realpath "$2")

# Root can have a private mount namespace: re-run in one, where the tmpfs below lives and dies.
if [ -z "${KORVELL_FILES_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ] &&
  unshare --mount --propagation private true 2>/dev/null; then
  exec env KORVELL_FILES_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
fi

work=$(mktemp -d)
# Standard output and error, and the files as they were before, off the small disk.
logs=$(mktemp -d)
trap 'rm -rf "$logs"; umount "$work" 2>/dev/null; rm -rf "$work"' EXIT
small_disk=""
if [ -n "${KORVELL_FILES_NAMESPACE:-}" ] && mount -t tmpfs -o size=16m,mode=0700 tmpfs "$work"; then
  small_disk=1
else
  echo "SKIP: the rows with a full or small disk: mounting a tmpfs needs root and unshare --mount"
fi

failures=0
rows=0
dir=""

fail() {
  echo "FAIL [$row_name]: $*"
  failures=$((failures + 1))
}

# A row of its own in an empty folder, holding c.csv (60 s of a 72/min pulse at 250/s).
fresh() {
  row_name=$1
  rows=$((rows + 1))
  rm -rf "$work/row"
  mkdir -p "$work/row"
  dir=$work/row
  cp "$data/pulse.csv" "$dir/c.csv"
}

# The pulse recording with the time jumping forward by $1 s from 30 s on, as $2.
gap_csv() {
  awk -F, -v gap="$1" 'BEGIN { OFS = "," }
    /^[0-9]/ { if ($1 + 0 >= 30) $1 = sprintf("%.3f", $1 + gap) } { print }' \
    "$data/pulse.csv" >"$2"
}

# Runs korvell "$@" in the row's folder, without a display, and checks its status, that its
# standard error holds the fragment, and that no temporary file is left.
expect_run() {
  local want=$1 fragment=$2
  shift 2
  local rc=0
  (cd "$dir" && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$korvell" "$@" \
    >"$logs/out" 2>"$logs/err") || rc=$?
  if [ "$rc" -eq 124 ]; then
    fail "still running after 60 s"
  elif [ "$rc" -ne "$want" ]; then
    fail "exit $rc, not $want: $(tail -n 3 "$logs/err")"
  fi
  if [ -n "$fragment" ] && ! grep -qF -- "$fragment" "$logs/err"; then
    fail "standard error lacks \"$fragment\": $(tail -n 3 "$logs/err")"
  fi
  if [ -n "$(find "$dir" -name '*.part*' -print -quit)" ]; then
    fail "a temporary file is left: $(find "$dir" -name '*.part*')"
  fi
}

expect_file() {  # what the file must be: -f, -p, -L ... or ! -e
  if ! test "$@"; then
    fail "not true: test $*"
  fi
}

expect_same() {
  if ! cmp -s "$1" "$2"; then
    fail "$2 changed"
  fi
}

# Only its owner may read what Korvell writes.
expect_private() {
  local mode
  mode=$(stat -c %a "$1" 2>/dev/null)
  if [ "$mode" != 600 ]; then
    fail "$1 has mode ${mode:-none}, not 600"
  fi
}

expect_edf_reads() {
  if ! save2gdf -JSON "$1" 2>/dev/null | grep -q '"Samplingrate"'; then
    fail "biosig cannot read $1"
  fi
}

# Leaves about $1 bytes free on the small disk.
fill_disk_but() {
  local avail
  avail=$(df --output=avail -B1 "$work" | tail -n 1)
  fallocate -l $((avail - $1)) "$work/filler"
}

# --- Reproducers: times that cannot be, gaps without bound ----------------------------------

for cmd in --analyse --export-edf --report; do
  fresh "ub-beat-time.csv $cmd"
  cp "$data/ub-beat-time.csv" "$dir/u.csv"
  expect_run 1 "row 1001: time jumps by 10000000000000000 s" "$cmd" u.csv
  expect_file ! -e "$dir/u-beats.csv"
  expect_file ! -e "$dir/u.edf"
  expect_file ! -e "$dir/u.pdf"
done

fresh "ub-gap-footer.csv --analyse"
cp "$data/ub-gap-footer.csv" "$dir/u.csv"
expect_run 1 "time jumps by" --analyse u.csv
expect_file ! -e "$dir/u-beats.csv"

fresh "an onset past 1e16 s --analyse"
awk -F, 'BEGIN { OFS = "," } /^[0-9]/ { if ($1 + 0 >= 20) $1 = sprintf("%.1f", $1 + 1e16) } { print }' \
  "$data/pulse.csv" >"$dir/u.csv"
expect_run 1 "time jumps by" --analyse u.csv
expect_file ! -e "$dir/u-beats.csv"

for gap in 1e6 1e12; do
  if [ "$gap" = 1e12 ] && [ -z "$small_disk" ]; then
    continue  # only ever on a disk too small to fill for long
  fi
  fresh "gap of $gap s --export-edf"
  gap_csv "$gap" "$dir/g.csv"
  expect_run 1 "time jumps by" --export-edf g.csv
  expect_file ! -e "$dir/g.edf"
done

fresh "gap of 1e4 s, more fill than an hour --export-edf"
gap_csv 1e4 "$dir/g.csv"
expect_run 1 "row 7501: a gap of" --export-edf g.csv
expect_file ! -e "$dir/g.edf"

fresh "gap of 3000 s is filled and marked --export-edf"
gap_csv 3000 "$dir/g.csv"
expect_run 0 "1 gaps" --export-edf g.csv
expect_edf_reads "$dir/g.edf"
expect_private "$dir/g.edf"
# 4 bytes a measurement, of the fill and of the last record's padding at 250/s; EDFlib's
# annotation signal (114 bytes a record of a second); the header.
size=$(stat -c %s "$dir/g.edf")
if [ "$size" -gt $(((4 * 250 + 114) * 3061 + 4096)) ]; then
  fail "the EDF+ is $size bytes"
fi

for cmd in --analyse --export-edf --report; do
  fresh "a time that cannot be held to the millisecond $cmd"
  { head -n 4 "$dir/c.csv"; printf '9000000000000.000,1000,800\n9000000000000.004,1000,801\n'; } \
    >"$dir/u.csv"
  expect_run 1 "row 1: time 9000000000000 s cannot be represented" "$cmd" u.csv
done

fresh "a recording failing at row 12,000 leaves the earlier beats file --analyse"
expect_run 0 "" --analyse c.csv
cp "$dir/c-beats.csv" "$logs/beats-before"
sed -i '12004s/.*/12,not,a row/' "$dir/c.csv"
expect_run 1 "line 12004" --analyse c.csv
expect_same "$logs/beats-before" "$dir/c-beats.csv"
expect_private "$dir/c-beats.csv"

fresh "a run killed on the way leaves a temporary file the next run removes --export-edf"
printf 'half an EDF+' >"$dir/c.edf.part"
printf 'and another' >"$dir/c.edf.part-2"
expect_run 0 "written to c.edf" --export-edf c.csv
expect_edf_reads "$dir/c.edf"

# --- Output names that are not files to write over ----------------------------------------

# Each writer by the command that writes it, and where its output goes.
writers=("--analyse c.csv|c-beats.csv" "--export-edf c.csv|c.edf" "--report c.csv -o out.pdf|out.pdf")
for writer in "${writers[@]}"; do
  read -r -a args <<<"${writer%|*}"
  out=${writer#*|}
  cmd=${args[0]}

  fresh "a symbolic link to another file $cmd"
  printf 'victim\n' >"$dir/victim.txt"
  ln -s victim.txt "$dir/$out"
  expect_run 0 "" "${args[@]}"
  expect_file "$(cat "$dir/victim.txt")" = victim
  expect_file -f "$dir/$out" -a ! -L "$dir/$out"
  expect_private "$dir/$out"

  fresh "a dangling symbolic link $cmd"
  ln -s nowhere "$dir/$out"
  expect_run 0 "" "${args[@]}"
  expect_file ! -e "$dir/nowhere"
  expect_file -f "$dir/$out" -a ! -L "$dir/$out"

  fresh "a FIFO $cmd"
  mkfifo "$dir/$out"
  expect_run 1 "a FIFO, not a file" "${args[@]}"
  expect_file -p "$dir/$out"

  fresh "a directory $cmd"
  mkdir "$dir/$out"
  expect_run 1 "Is a directory" "${args[@]}"

  if [ "$(id -u)" -eq 0 ]; then
    fresh "a device $cmd"
    mknod "$dir/$out" c 1 7  # /dev/full's numbers
    expect_run 1 "a device, not a file" "${args[@]}"
    expect_file -c "$dir/$out"
  fi

  fresh "the recording itself under another name $cmd"
  ln "$dir/c.csv" "$dir/$out"
  cp "$dir/c.csv" "$logs/csv-before"
  expect_run 1 "the file being read" "${args[@]}"
  expect_same "$logs/csv-before" "$dir/c.csv"
done

fresh "the report over its own recording --report"
cp "$dir/c.csv" "$logs/csv-before"
expect_run 1 "the file being read" --report c.csv -o c.csv
expect_same "$logs/csv-before" "$dir/c.csv"

fresh "the report to /dev/full --report"
expect_run 1 "a device, not a file" --report c.csv -o /dev/full

# --- A beats file beside the recording that is no beats file -------------------------------

fresh "a FIFO as the beats file --export-edf"
mkfifo "$dir/c-beats.csv"
expect_run 0 "a FIFO, not a file" --export-edf c.csv
expect_edf_reads "$dir/c.edf"

fresh "the beats file a link to /dev/zero --export-edf"
ln -s /dev/zero "$dir/c-beats.csv"
expect_run 0 "a device, not a file" --export-edf c.csv

fresh "25,000 beats in 60 s --export-edf"
{
  printf 'beat,onset_s,flags\n'
  awk 'BEGIN { for (i = 0; i < 25000; ++i) printf "%d,%.4f,\n", i + 1, i * 0.0024 }'
} >"$dir/c-beats.csv"
expect_run 1 "25000 beats in 59.996 s, more than a pulse can have" --export-edf c.csv
expect_file ! -e "$dir/c.edf"

fresh "more events than records of a second can carry --export-edf"
awk 'BEGIN { for (i = 0; i < 5000; ++i) printf "# 59.%03d command %d\n", i % 1000, i }' >>"$dir/c.csv"
expect_run 1 "5003 events, beats and gaps to annotate, more than an EDF+ of 60 records holds" \
  --export-edf c.csv
expect_file ! -e "$dir/c.edf"

fresh "a beats file with CRLF and no last newline keeps every beat --export-edf"
expect_run 0 "" --analyse c.csv
beats=$(grep -c '^[0-9]' "$dir/c-beats.csv")
sed -i '/^# sample_rate_at_end/d; /^# not_measured/d; s/$/\r/' "$dir/c-beats.csv"
truncate -s -2 "$dir/c-beats.csv"  # the last row's CRLF
expect_run 0 "$beats beats annotated" --export-edf c.csv

# --- A full disk, for each writer: status 1, the file before intact, nothing left ----------

if [ -n "$small_disk" ]; then
  for writer in "${writers[@]}"; do
    read -r -a args <<<"${writer%|*}"
    out=${writer#*|}
    fresh "a full disk ${args[0]}"
    printf 'the file before\n' >"$dir/$out"
    cp "$dir/$out" "$logs/out-before"
    # --analyse fails at its first 64 KB of beats only on a long recording: this one's beats
    # file is 11 KB, so the disk keeps less than that.
    fill_disk_but 8192
    expect_run 1 "No space left on device" "${args[@]}"
    expect_same "$logs/out-before" "$dir/$out"
    rm -f "$work/filler"
  done

  fresh "a gap of 3000 s into a disk too small for its fill --export-edf"
  gap_csv 3000 "$dir/g.csv"
  fill_disk_but $((2 * 1024 * 1024))
  expect_run 1 "No space left on device" --export-edf g.csv
  expect_file ! -e "$dir/g.edf"
  rm -f "$work/filler"
fi

echo "file commands: $rows rows, $failures failed"
[ "$failures" -eq 0 ]
