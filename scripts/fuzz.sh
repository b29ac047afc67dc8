#!/usr/bin/env bash
# Fuzzes every libFuzzer target for longer than the test command does, side by side.
#   scripts/fuzz.sh [seconds per target]     (default 600)
# New inputs collect in build/fuzz/fuzz/corpus/<target>/. An input that fails is written to
# build/fuzz/fuzz/artifacts/<target>/; once the fault is fixed, keep it in fuzz/regressions/<target>/
# (then run cmake again), where the test command runs it every time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
seconds=${1:-600}
if [[ ! $seconds =~ ^[0-9]+$ ]] || ((10#$seconds == 0)); then
  echo "usage: scripts/fuzz.sh [seconds per target] (default 600); \"$seconds\" is not a whole number of seconds above 0" >&2
  exit 2
fi
seconds=$((10#$seconds))
echo "== fuzzing: every fuzzer at once for $seconds s, about $(((seconds + 59) / 60)) min after the build"
scripts/setup.sh test
scripts/build.sh fuzz "the fuzzers (clang)"

declare -A max_len=([settings_reload_fuzz]=12288 [time_entry_fuzz]=1024 [pe_file_fuzz]=4096)
pids=()
for target in "${!max_len[@]}"; do
  inputs=("$root/fuzz/corpus/$target")
  [[ -d $root/fuzz/regressions/$target ]] && inputs+=("$root/fuzz/regressions/$target")
  echo "== fuzzing $target for $seconds s (log: build/fuzz/$target.log)"
  build/fuzz/bin/$target -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -dict="$root/fuzz/$target.dict" -print_final_stats=1 \
    -artifact_prefix="$root/build/fuzz/fuzz/artifacts/$target/" \
    "$root/build/fuzz/fuzz/corpus/$target" "${inputs[@]}" >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
for target in "${!max_len[@]}"; do
  echo "== $target"
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)|ERROR|SUMMARY' \
    "build/fuzz/$target.log" || true
done
exit $status
