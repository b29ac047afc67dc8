#!/usr/bin/env bash
# What each game event costs the game, beside its floor: builds the bench preset, times every
# scenario with Google Benchmark (allocations and file calls counted per event), counts its
# instructions under callgrind, and prints one table.
#   scripts/bench.sh [build folder]    default build/bench; results in <build folder>/results
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh bench
build=$(realpath -m "${1:-build/bench}")  # the benchmark changes folders
# The test command builds this folder with warnings as errors; a measurement goes on despite one.
scripts/build.sh --dir "$build" -DHOLVANE_WERROR=OFF bench "the benchmarks" holvane-bench
results=$build/results
rm -rf "$results"
mkdir -p "$results"
bench=$build/bin/holvane-bench

# Each failing step shows its own log.
run() {  # log file, command...
  local log=$1; shift
  if ! "$@" 2>"$log"; then
    tail -n 30 "$log" >&2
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
