#!/usr/bin/env bash
# Builds both targets and runs every test: the Linux build natively, under AddressSanitizer with
# UndefinedBehaviorSanitizer, and its threaded tests under ThreadSanitizer; the scenario runner's
# default session under valgrind's memcheck; the fuzzers over their seeds and regressions and for
# a few seconds each; the Windows build under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
scripts/setup.sh test
jobs=$(nproc)

run_ctest() {  # preset, extra ctest arguments...
  local preset=$1; shift
  echo "== tests: $preset"
  ctest --test-dir "build/$preset" -j "$jobs" --output-on-failure --timeout 300 "$@"
}

for preset in linux linux-asan linux-tsan fuzz windows; do
  echo "== build: $preset"
  tests=ON
  if [[ $preset == fuzz ]]; then tests=OFF; fi
  # Explicitly: scripts/run.sh configures the same folders without tests.
  cmake --preset "$preset" -DHOLVANE_TESTS=$tests >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

run_ctest linux
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest linux-asan
TSAN_OPTIONS=halt_on_error=1 run_ctest linux-tsan -L threads
echo "== valgrind memcheck: holvane-run's default session"
valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
  -q build/linux/bin/holvane-run >/dev/null
run_ctest fuzz

# Wine: one persistent wineserver for every test process. Its first program starts Wine's
# services, which would hold on to ctest's output pipes; start them here, on /dev/null.
export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' EXIT
scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 </dev/null || true
# Wine links Documents to the home folder; the prefix gets a folder of its own.
documents=$(echo "$WINEPREFIX"/drive_c/users/*/Documents)
if [[ -L $documents ]]; then rm "$documents"; mkdir -p "$documents"; fi
run_ctest windows
