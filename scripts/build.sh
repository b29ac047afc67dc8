#!/usr/bin/env bash
# Configures a CMake preset and builds targets of it, quietly, for the scripts people run: one
# line on standard error says what is being built (nothing when it is up to date), and when a
# step fails its whole output is shown. Runs of the same preset at once take turns.
#   scripts/build.sh [--dir FOLDER] [-DNAME=VALUE...] PRESET "what, for the message" [TARGET...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=""
options=()
while [[ ${1:-} == --dir || ${1:-} == -D* ]]; do
  if [[ $1 == --dir ]]; then
    dir=$2
    shift 2
  else
    options+=("$1")
    shift
  fi
done
preset=$1 what=$2
shift 2
build=$(realpath -m "${dir:-build/$preset}")
mkdir -p "$build"
exec 9>"$build/.build-lock"
if ! flock -n 9; then
  echo "waiting for another build in $build to finish..." >&2
  flock 9
fi

log=$build/last-build.log
first=""
[[ -f $build/build.ninja ]] || first=" (the first time takes up to a minute)"
fail() {  # what failed
  echo "$1; its output ($log):" >&2
  cat "$log" >&2
  exit 1
}
configure=(cmake --preset "$preset" "${options[@]}")
[[ -n $dir ]] && configure+=(-B "$build")
if [[ -n $first ]]; then
  echo "configuring $preset in $build..." >&2
fi
"${configure[@]}" >"$log" 2>&1 || fail "configuring the $preset preset failed"

targets=()
for target in "$@"; do targets+=(--target "$target"); done
if ninja -C "$build" -n "$@" 2>/dev/null | grep -q '^ninja: no work to do'; then
  exit 0
fi
echo "building $what$first..." >&2
cmake --build "$build" -j "$(nproc)" "${targets[@]}" >"$log" 2>&1 || fail "building $what failed"
