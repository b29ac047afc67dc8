#!/usr/bin/env bash
# scripts/bench.sh given a folder that is not its to build in: it stops at once, says why, and
# leaves every file of that folder as it was (a results folder of one's own above all).
#   tests/bench_folder_test.sh BENCH_SH SOURCE_FOLDER WORK_FOLDER
set -uo pipefail
bench=$1 source=$(realpath "$2") work=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Folders with a blank and non-ASCII letters, as a maintainer's may have.
work="$work/Zoë's measurements (old)"
rm -rf "$work"
mkdir -p "$work"

# prepare KIND FOLDER: a folder bench.sh must leave alone; each holds a results folder of its own.
prepare() {
  local kind=$1 folder=$2
  mkdir -p "$folder/results"
  echo "the numbers of last spring" >"$folder/results/mine.txt"
  case $kind in
    own) echo "notes" >"$folder/notes.txt" ;;
    other-preset | other-source)
      local home=$source benchmarks=OFF
      [[ $kind == other-source ]] && home="$work/another project" benchmarks=ON
      printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nHOLVANE_BENCHMARKS:BOOL=%s\n' "$home" "$benchmarks" \
        >"$folder/CMakeCache.txt"
      ;;
  esac
}
# What a folder holds: each entry's path, size, time and contents.
state() {
  find "$1" -printf '%P %s %T@\n' -type f -exec sha256sum {} + 2>/dev/null | sort
}

cases=(  # kind of folder | the argument (relative to the work folder) | what bench.sh says
  "own|my folder|holds files and is no build folder"
  "other-preset|build/linux|is a build of another preset"
  "other-source|build/bench|is a build of $work/another project, not of $source"
  "none|notes.txt|is not a folder"
  "none|--frobnicate|unknown option --frobnicate"
)
for case in "${cases[@]}"; do
  IFS='|' read -r kind argument says <<<"$case"
  rm -rf "${work:?}"/*
  if [[ $kind == none ]]; then
    echo "notes" >"$work/notes.txt"
  else
    prepare "$kind" "$work/$argument"
  fi
  before=$(state "$work")
  err=$(cd "$work" && "$bench" "$argument" 2>&1 >/dev/null)
  status=$?
  [[ $status == 2 ]] || fail "$argument ($kind): exit status $status, not 2: $err"
  [[ $err == *"$says"* ]] || fail "$argument ($kind): says '$err', not '$says'"
  [[ $(state "$work") == "$before" ]] || fail "$argument ($kind): the folder changed"
done

((failures == 0)) || exit 1
echo "bench folder: every case holds"
