#!/usr/bin/env bash
# What each game event costs the game, beside its floor: builds the bench preset, times every
# scenario with Google Benchmark (allocations and file calls counted per event), counts its
# instructions under callgrind, and prints one table.
#   scripts/bench.sh [build folder]    default build/bench; results in <build folder>/results
# A build folder given is taken from the folder the command is called in.
# The build folder is a new or empty one, or a bench build of this source; anything else is left
# as it is (exit status 2). The results folder is replaced only when an earlier run made it;
# otherwise this run writes into a fresh one beside it and says where.
set -euo pipefail
me=scripts/bench.sh
fail() {  # status, message
  echo "$me: $2" >&2
  exit "$1"
}
case ${1:-} in
  -h | --help) sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) fail 2 "unknown option $1 (the one argument is a build folder; --help)" ;;
esac
(($# <= 1)) || fail 2 "one build folder at most, not $# arguments (--help)"
build=""
[[ -n ${1:-} ]] && build=$(realpath -m -- "$1")  # the benchmark changes folders
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd -P)
build=${build:-$root/build/bench}

# Only a folder this command may build in: configuring another preset's build as the bench
# preset would change it, and a folder of one's own is no place for a build.
own_files() {  # folder: true when it holds nothing but what scripts/build.sh writes first
  local entry
  for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
    [[ -e $entry || -L $entry ]] || continue
    case ${entry##*/} in
      .build-lock | last-build.log) ;;
      *) return 1 ;;
    esac
  done
  return 0
}
if [[ -e $build && ! -d $build ]]; then
  fail 2 "$build is not a folder"
elif [[ -f $build/CMakeCache.txt ]]; then
  home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  [[ -n $home && $(realpath -m -- "$home") == "$root" ]] ||
    fail 2 "$build is a build of ${home:-another source}, not of $root: give a folder of its own"
  grep -qx 'HOLVANE_BENCHMARKS:BOOL=ON' "$build/CMakeCache.txt" ||
    fail 2 "$build is a build of another preset, without the benchmarks: give a folder of its own (default build/bench)"
elif [[ -d $build ]] && ! own_files "$build"; then
  fail 2 "$build holds files and is no build folder: give a new or empty folder (default build/bench)"
fi

scripts/setup.sh bench
# The test command builds this folder with warnings as errors; a measurement goes on despite one.
scripts/build.sh --dir "$build" -DHOLVANE_WERROR=OFF bench "the benchmarks" holvane-bench

# The results folder: a run's logs, times and callgrind dumps. A run marks the folder it makes;
# an earlier version marked none, but wrote nothing else there than these names.
mark=.made-by-bench.sh
ours() {  # folder
  local entry
  [[ -d $1 && ! -L $1 ]] || return 1
  [[ -f $1/$mark ]] && return 0
  for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
    [[ -e $entry || -L $entry ]] || continue
    [[ -f $entry && ! -L $entry ]] || return 1
    [[ ${entry##*/} =~ ^(benchmark\.log|times\.json|callgrind\.log|callgrind\.out(\.[0-9]+)?)$ ]] ||
      return 1
  done
  return 0
}
results=$build/results
if [[ ! -e $results && ! -L $results ]] || ours "$results"; then
  rm -rf -- "$results"
  mkdir -p -- "$results"
else
  results=$(mktemp -d "$build/results-XXXXXX")
  echo "$me: $build/results is not one this command made, so it stays as it is; this run writes into $results" >&2
fi
echo "the run that wrote this folder; scripts/bench.sh replaces the folder at its next run" >"$results/$mark"
bench=$build/bin/holvane-bench

# Each failing step shows its own log.
run() {  # log file, command...
  local log=$1; shift
  if ! "$@" 2>"$log"; then
    tail -n 30 "$log" >&2
    echo "$me: that step failed; its whole log: $log" >&2
    exit 1
  fi
}

echo "timing every scenario (about a minute)..." >&2
run "$results/benchmark.log" "$bench" --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 --benchmark_color=false \
  --benchmark_out="$results/times.json" --benchmark_out_format=json
echo "counting instructions under callgrind..." >&2
run "$results/callgrind.log" valgrind --tool=callgrind --collect-atstart=no \
  --callgrind-out-file="$results/callgrind.out" "$bench" --instructions 200
python3 scripts/bench_table.py "$results/times.json" "$results"/callgrind.out.*
echo "the logs, times and callgrind dumps: $results" >&2
