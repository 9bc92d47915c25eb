#!/usr/bin/env bash
# Packaging checks on an existing build tree: what `cmake --install` puts in place, the desktop
# entry and metainfo as the desktop's own validators read them, the Debian package as dpkg and
# lintian read it, and the configure step's answer to a missing dependency.
#
#   check.sh STEP SOURCE_DIR BUILD_DIR VERSION
#
# install and deb make what the other steps read, under BUILD_DIR/packaging-check.
set -euo pipefail

step=$1
src=$2
build=$3
version=$4
work=$build/packaging-check
prefix=$work/prefix
debdir=$work/deb
root=$work/deb-root
expected=$src/tests/packaging/expected-files.txt

fail() { echo "FAIL: $*" >&2; exit 1; }
# Fails unless PROGRAM's manual page describes exactly the options `PROGRAM --help` prints, long
# and short, and unless each variable under ENVIRONMENT is one the program reads.
options_in_manual() {
  local program=$1 help page variable
  help=$(env -i PATH=/usr/bin:/bin HOME="$work" timeout 20 "$program" --help) ||
    fail "$program --help exited $?"
  page=$(zcat "$2" | sed 's/\\-/-/g')
  # An option's line in the help starts two spaces in; its description follows two more.
  diff -u --label "$program --help" --label "$2" \
    <(sed -nE 's/^  (-[^ ].*)/\1/p' <<<"$help" | sed -E 's/  .*//' | option_names) \
    <(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' <<<"$page" | awk 'tag { print } { tag = /^\.TP/ }' |
        option_names) ||
    fail "$2 and $program --help name other options"
  # Bold names with italic parts, "KORVELL_COM n": the bold part is in the program's text.
  for variable in $(sed -n '/^\.SH ENVIRONMENT/,/^\.SH [^E]/p' <<<"$page" |
                      awk 'tag { print $2 } { tag = /^\.TP/ }'); do
    grep -qaF "$variable" "$program" || fail "$2 names $variable, which $program does not read"
  done
}
# The option names in the lines on standard input ("-h", "--port"), one a line, sorted.
option_names() { grep -oE -- '(^|[ "])--?[a-zA-Z][a-zA-Z0-9-]*' | tr -d ' "' | LC_ALL=C sort -u; }
# Files and links under a directory, one relative path a line, sorted.
list_files() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }
same_list() {
  diff -u <(LC_ALL=C sort "$expected") <(list_files "$1") ||
    fail "$1 holds other files than tests/packaging/expected-files.txt"
}
the_deb() { ls "$debdir"/*.deb; }

case "$step" in
install)
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  ;;

install-files)
  same_list "$prefix"
  for f in "$prefix"/bin/*; do [ -x "$f" ] || fail "$f is not executable"; done
  # Each theme size holds the artwork at that size.
  for png in "$prefix"/share/icons/hicolor/*/apps/*.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    file "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not $size: $(file "$png")"
  done
  # The entry's icon and program are the ones installed.
  desktop=$(ls "$prefix"/share/applications/*.desktop)
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ "$(basename "$desktop" .desktop)" = "$icon" ] || fail "Icon=$icon is not the entry's id"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon named $icon"
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$prefix/bin/$exe" ] || fail "Exec=$exe is not installed"
  grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" \
    "$prefix"/share/metainfo/*.xml || fail "the metainfo does not launch $(basename "$desktop")"
  grep -q "<release version=\"$version\"" "$prefix"/share/metainfo/*.xml ||
    fail "the metainfo's release is not $version"
  ;;

install-validate)
  desktop-file-validate "$prefix"/share/applications/*.desktop
  appstreamcli validate --no-net --explain "$prefix"/share/metainfo/*.xml
  options_in_manual "$prefix/bin/korvell" "$prefix/share/man/man1/korvell.1.gz"
  options_in_manual "$prefix/bin/korvell-sensor-sim" "$prefix/share/man/man1/korvell-sensor-sim.1.gz"
  for page in "$prefix"/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" \
      2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
  ;;

deb)
  rm -rf "$debdir" "$root"
  mkdir -p "$debdir"
  (cd "$build" && cpack -G DEB -B "$debdir" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
  rm -rf "$debdir/_CPack_Packages"
  dpkg-deb -x "$(the_deb)" "$root"
  ;;

deb-contents)
  deb=$(the_deb)
  [ "$(basename "$deb")" = "korvell_${version}_amd64.deb" ] || fail "package named $(basename "$deb")"
  [ "$(dpkg-deb -f "$deb" Package)" = korvell ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
  [ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
  same_list "$root/usr"
  # Everything is root's.
  if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep .; then fail "files not owned by root"; fi
  # Depends: the libraries the binaries link, as dpkg-shlibdeps names them, and what the
  # program needs that no library names; nothing from a test or sanitizer build.
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  names=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends")
  for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 \
              qt6-qpa-plugins fonts-wqy-zenhei libqt6sql6-sqlite; do
    grep -qxF "$need" <<<"$names" || fail "Depends lacks $need"
  done
  recommends=$(dpkg-deb -f "$deb" Recommends)
  grep -q "libqt6sql6-psql" <<<"$recommends" || fail "Recommends lacks libqt6sql6-psql"
  if grep -Eq "gtest|gmock|benchmark|asan|ubsan|libqt6test" <<<"$names"; then
    fail "Depends names a test library"
  fi
  ;;

deb-lintian)
  # Errors fail; warnings and notes are printed only.
  lintian --fail-on error --tag-display-limit 0 "$(the_deb)" || fail "lintian reports errors"

  ;;

deb-program)
  # The program from the unpacked package, with no display and no platform chosen.
  out=$(env -i PATH=/usr/bin:/bin HOME="$work" timeout 20 "$root/usr/bin/korvell" --version) ||
    fail "korvell --version exited $?"
  [ "$out" = "korvell $version" ] || fail "korvell --version printed '$out'"
  options_in_manual "$root/usr/bin/korvell" "$root/usr/share/man/man1/korvell.1.gz"
  ;;

configure)
  # A fresh configure per row, with packages hidden as on a machine that lacks them.
  # name | cmake arguments | "ok", or the text the configure error must hold
  rows='run build without any test tool|-DKORVELL_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON|ok
serial port library missing|-DKORVELL_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6SerialPort=ON|install qt6-serialport-dev
GoogleTest missing with the tests on|-DKORVELL_BUILD_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON|install libgtest-dev
Google Benchmark missing with the tests on|-DKORVELL_BUILD_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON|install libbenchmark-dev'
  while IFS='|' read -r name args expect; do
    echo "== $name"
    tree=$work/configure
    rm -rf "$tree"
    # shellcheck disable=SC2086  # the arguments are words
    if cmake -S "$src" -B "$tree" -G Ninja $args >"$work/configure.log" 2>&1; then
      [ "$expect" = ok ] || fail "$name: configured, expected an error naming '$expect'"
      # Only the program and the simulator are linked: no test, benchmark or fuzz target.
      exes=$(ninja -C "$tree" -t targets all | sed -n 's/: CXX_EXECUTABLE_LINKER.*//p' | LC_ALL=C sort | xargs)
      [ "$exes" = "korvell korvell-sensor-sim" ] || fail "$name: builds $exes"
    else
      [ "$expect" != ok ] || { cat "$work/configure.log" >&2; fail "$name: configure failed"; }
      tr -s ' \n' ' ' <"$work/configure.log" | grep -qF "$expect" ||
        { cat "$work/configure.log" >&2; fail "$name: the error does not say '$expect'"; }
    fi
  done <<<"$rows"
  rm -rf "$tree"
  ;;

*)
  echo "usage: check.sh STEP SOURCE_DIR BUILD_DIR VERSION" >&2
  exit 2
  ;;
esac
