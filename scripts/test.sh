#!/usr/bin/env bash
# The test command: builds every preset with warnings as errors and runs every test. The Linux
# build natively, under AddressSanitizer with UndefinedBehaviorSanitizer, and its threaded tests
# under ThreadSanitizer; the scenario runner's default session under valgrind's memcheck; the
# fuzzers over their seeds and regressions and for a few seconds each; one brief run of every
# benchmark scenario (its own checks must pass; no time is judged); the Windows build under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# An empty TMPDIR counts as unset, as for mktemp; the C++ library's tests would refuse it.
[[ -z ${TMPDIR:-} ]] && unset TMPDIR
root=$PWD
scripts/setup.sh test
jobs=$(nproc)

run_ctest() {  # preset, extra ctest arguments...
  local preset=$1
  shift
  echo "== tests: $preset"
  ctest --test-dir "build/$preset" -j "$jobs" --output-on-failure --no-tests=error --timeout 300 "$@"
}

for preset in linux linux-asan linux-tsan fuzz bench windows; do
  echo "== build: $preset"
  cmake --preset "$preset" -DHOLVANE_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

run_ctest linux
echo "== the main job: scripts/run.sh"
scripts/run.sh >/dev/null
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest linux-asan
TSAN_OPTIONS=halt_on_error=1 run_ctest linux-tsan -L threads
echo "== valgrind memcheck: holvane-run's default session"
valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
  -q build/linux/bin/holvane-run >/dev/null
run_ctest fuzz
echo "== benchmarks: every scenario once, briefly"
if ! build/bench/bin/holvane-bench --benchmark_min_time=0.001 >/dev/null 2>build/bench/smoke.log; then
  cat build/bench/smoke.log >&2
  echo "the benchmark program failed (its output is above)" >&2
  exit 1
fi

# The Windows tests: wine-run.sh prepares the project's prefix on first use; stop its wineserver
# on every way out, so that nothing is left running.
trap 'scripts/wine-run.sh --stop' EXIT
scripts/wine-run.sh cmd /c exit
profile=$(scripts/wine-run.sh cmd /c echo %USERPROFILE% | tr -d '\r')  # C:\users\NAME
documents=$root/build/wineprefix/drive_c/users/${profile##*\\}/Documents
if [[ -L $documents || ! -d $documents ]]; then
  echo "the Wine prefix's Documents ($documents) is not a folder of its own" >&2
  exit 1
fi
run_ctest windows
