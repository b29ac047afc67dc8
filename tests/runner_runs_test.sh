#!/usr/bin/env bash
# holvane-run as separate processes: two sessions at once, each with its own ini steps, and what
# they leave behind (nothing); then a folder with a blank and letters outside ASCII (and outside
# the ANSI code page) for every path on the command line, play and check; then a link planted into
# a run's scratch folder, which goes as a link while what it points to stays.
#   runner_runs_test.sh RUNNER PLUGIN LINK_PLUGIN WORK [EMULATOR]
set -euo pipefail
runner=$1 plugin=$2 link_plugin=$3 work=$4
run=(${5:+"$5"} "$runner")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A path holvane-run showed, as this machine's file system names it (Wine: C:\ is drive_c).
native() {
  local path=$1
  if [[ $path == [A-Za-z]:\\* ]]; then
    local prefix=${WINEPREFIX:-$root/build/wineprefix} drive=${path:0:1}
    path=${path:3}
    path="$prefix/drive_${drive,,}/${path//\\//}"
  fi
  echo "$path"
}

# The text of a member of a JSON line.
member() {  # line name
  sed -n "s/.*\"$2\":\"\([^\"]*\)\".*/\1/p" <<<"$1" | sed 's/\\\\/\\/g'
}

# The game folders lie where a player's would, not in the build folder, so that the settings
# file's path stays short however deep the checkout is (the reader takes 259 characters, on Linux
# as under Wine). Under Wine: on the prefix's drive C:, named after WORK, one build's alone (the
# first call prepares the prefix). On Linux: a folder of this run's own in the temporary folder.
if [[ -n ${5:-} ]]; then
  "${run[@]}" --version >/dev/null
  tag=$(printf '%s' "$work" | sha256sum | head -c 8)
  work="${WINEPREFIX:-$root/build/wineprefix}/drive_c/holvane-run-processes-$tag"
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/holvane-run-processes.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

session() {  # seconds
  printf 'load\npost-load\ndata-loaded\n'
  for _ in $(seq 100); do
    printf 'ini\n| [Settings]\n| fNonMeleeGunLowerTime = %s\nload-save\nexpect %s\n' "$1" "$1"
  done
}
session 1.25 >"$work/a.scenario"
session 0.75 >"$work/b.scenario"
"${run[@]}" --json "$work/a.scenario" >"$work/a.out" 2>"$work/a.err" &
a=$!
"${run[@]}" --json "$work/b.scenario" >"$work/b.out" 2>"$work/b.err" &
b=$!
status=0
wait $a || status=$?
[[ $status == 0 ]] || fail "the first of two sessions at once exited with $status: $(tail -2 "$work/a.out") $(cat "$work/a.err")"
wait $b || status=$?
[[ $status == 0 ]] || fail "the second of two sessions at once exited with $status: $(tail -2 "$work/b.out") $(cat "$work/b.err")"
first=$(member "$(head -1 "$work/a.out")" scratchFolder)
second=$(member "$(head -1 "$work/b.out")" scratchFolder)
[[ -n $first && -n $second && $first != "$second" ]] || fail "scratch folders '$first' and '$second'"
for scratch in "$first" "$second"; do
  [[ ! -e $(native "$scratch") ]] || fail "the run left its scratch folder $scratch behind"
done

place="$work/José Ω"
mkdir -p "$place"
cp "$plugin" "$place/"
name=$(basename "$plugin")
printf 'ini\n| [Settings]\n| fNonMeleeGunLowerTime = 1.25\n| fThirdPersonMeleeGunLowerTime = 3\nload\npost-load\ndata-loaded\nload-save\nexpect 1.25\n' \
  >"$place/séance.scenario"
(cd "$place" && "${run[@]}" --plugin "$name" --game-folder game séance.scenario) >"$work/c.out" 2>&1 ||
  fail "playing in $place: $(cat "$work/c.out")"
grep -q "^final: fGunPlayerRelaxedWaitTime = 1.250000" "$work/c.out" || fail "$(cat "$work/c.out")"
grep -q "^game folder: .*José Ω.game" "$work/c.out" || fail "the game folder is not shown: $(cat "$work/c.out")"
found=$(ls -A "$place" | LC_ALL=C sort | tr '\n' ' ')
expected=$(printf '%s\n' "$name" game séance.scenario | LC_ALL=C sort | tr '\n' ' ')
[[ $found == "$expected" ]] || fail "$place holds $found, not $expected"
(cd "$place/game" && "${run[@]}" check --plugin "../$name") >"$work/d.out" 2>&1 ||
  fail "checking in $place/game: $(cat "$work/d.out")"
grep -q "José Ω.game.Data.SFSE.Plugins.Holvane.ini" "$work/d.out" || fail "$(cat "$work/d.out")"

# The link plugin's load entry links a folder of this test's into the run's game folder. Under Wine
# the link is a Unix one, which every Windows call follows: holvane-run leaves it, and says so.
linked="$work/linked (folder)"
mkdir -p "$linked/inner"
echo keep >"$linked/inner/keep.txt"
printf 'load\n' >"$work/link.scenario"
folder_for_run=$linked
[[ -z ${5:-} ]] || folder_for_run="Z:${linked//\//\\}"
status=0
HOLVANE_LINKED_FOLDER=$folder_for_run timeout 60 "${run[@]}" --json --plugin "$link_plugin" \
  "$work/link.scenario" >"$work/e.out" 2>"$work/e.err" || status=$?
[[ $status == 0 ]] || fail "the run with a link in its scratch folder exited with $status: $(cat "$work/e.out" "$work/e.err")"
grep -q "link_plugin: linked the folder" "$work/e.err" || fail "no link planted: $(cat "$work/e.err")"
[[ $(cat "$linked/inner/keep.txt" 2>/dev/null) == keep ]] ||
  fail "removing the scratch folder removed what its link pointed to: $(ls -lR "$linked" 2>&1)"
scratch=$(native "$(member "$(head -1 "$work/e.out")" scratchFolder)")
if [[ -z ${5:-} ]]; then
  [[ ! -e $scratch && ! -L $scratch ]] || fail "the run left its scratch folder $scratch: $(ls -lR "$scratch")"
else
  grep -q "^holvane-run: cannot remove the scratch folder .*: a link that the Windows calls can remove only by removing what it points to" "$work/e.err" ||
    fail "the link left in the scratch folder is not said: $(cat "$work/e.err")"
  left=$(cd "$scratch" && find . | LC_ALL=C sort | tr '\n' ' ')
  [[ $left == ". ./Game ./Game/linked " ]] || fail "the scratch folder $scratch holds $left"
  rm -r "$scratch"
fi
echo "two sessions at once, no folder left, paths outside ASCII, a link in the scratch folder: ok"
