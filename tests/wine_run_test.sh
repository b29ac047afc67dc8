#!/usr/bin/env bash
# scripts/wine-run.sh with another TMPDIR than the one its wineserver started under: a program
# reaches that server rather than starting a second one on the same prefix, --stop stops it, and
# --stop says so when it cannot reach it. A copy of the script in a project folder of its own,
# whose name has a letter outside ASCII, so that its prefix is a fresh one below that folder's
# build/; called in the C locale, in which Wine would reach no such path. Then, with a stand-in for
# Wine, that it refuses to start a program without Wine's preloader.
#   tests/wine_run_test.sh WINE_RUN_SH WORK_FOLDER
set -uo pipefail
wine_run=$1 work=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work="$work/wine run für tests"
rm -rf "$work"
project="$work/project (copy)"
prefix=$project/build/wineprefix
first="$work/temporary Zoë" other="$work/other temporary (B)"
mkdir -p "$project/scripts" "$first" "$other"
cp "$wine_run" "$project/scripts/wine-run.sh"

# Whatever happens, no wineserver of this prefix stays behind.
stop_all() {
  local folder
  for folder in "$first" "$other" "${TMPDIR:-/tmp}"; do
    [[ -d $folder ]] && WINEPREFIX=$prefix TMPDIR=$folder /usr/lib/wine/wineserver -k 2>/dev/null
  done
  return 0
}
trap stop_all EXIT

# run TMPDIR ARGS...: wine-run.sh with that TMPDIR; its status and standard error in $status, $err.
run() {
  local tmpdir=$1
  shift
  err=$(LC_ALL=C WINEPREFIX=$prefix TMPDIR=$tmpdir "$project/scripts/wine-run.sh" "$@" 2>&1 >/dev/null)
  status=$?
}
# running TMPDIR: whether a wineserver of the prefix runs below that folder (it is then stopped).
running() {
  WINEPREFIX=$prefix TMPDIR=$1 /usr/lib/wine/wineserver -k 2>/dev/null
}
sockets() {  # folder: the wineserver sockets below it
  find "$1" -name socket | paste -sd ' '
}

run "$first" cmd /c exit
[[ $status == 0 ]] || fail "the first program: exit status $status: $err"
run "$other" cmd /c exit
[[ $status == 0 ]] || fail "a program under another TMPDIR: exit status $status: $err"
[[ -z $(sockets "$other") ]] || fail "a second wineserver started below $other: $(sockets "$other")"
run "$other" --stop
[[ $status == 0 ]] || fail "--stop under another TMPDIR: exit status $status: $err"
running "$first" && fail "--stop under another TMPDIR left the wineserver running"

# The folder it ran below is gone: --stop cannot reach a server there, and says so; the next
# program starts one below its own.
rm -rf "$first"
run "$other" --stop
[[ $status == 1 && $err == *"cannot reach the wineserver of $prefix"*"$first"* ]] ||
  fail "--stop with the folder gone: exit status $status: $err"
run "$other" cmd /c exit
[[ $status == 0 && -n $(sockets "$other") ]] ||
  fail "a program once the folder is gone: exit status $status, sockets '$(sockets "$other")': $err"
run "$other" --stop
[[ $status == 0 ]] || fail "--stop of the new server: exit status $status: $err"
running "$other" && fail "--stop left the new wineserver running"

# Without Wine's preloader Wine now and then ends a program before it starts, without a word:
# wine-run.sh refuses to run one then, and says what is missing. A copy whose Wine is a stand-in
# that notes each start, in a folder with and without a preloader beside it.
fake="$work/fake wine"
mkdir -p "$fake"
printf '#!/bin/sh\necho started >>"%s/started"\n' "$fake" >"$fake/wine64"
chmod +x "$fake/wine64"
sed "s|^wine=.*|wine=\"$fake/wine64\"|" "$wine_run" >"$fake/wine-run.sh"
grep -q "^wine=\"$fake/wine64\"$" "$fake/wine-run.sh" || fail "wine-run.sh names its Wine otherwise"
fake_run() {
  err=$(WINEPREFIX="$work/own prefix" bash "$fake/wine-run.sh" program.exe 2>&1 >/dev/null)
  status=$?
}
fake_run
[[ $status == 127 && $err == *"$fake/wine64-preloader is missing (package wine64-preloader)"* ]] ||
  fail "without the preloader: exit status $status: $err"
[[ ! -e $fake/started ]] || fail "without the preloader Wine was started"
cp "$fake/wine64" "$fake/wine64-preloader"
fake_run
[[ $status == 0 && -e $fake/started ]] || fail "with the preloader: exit status $status: $err"

((failures == 0)) || exit 1
echo "wine-run: every case holds"
