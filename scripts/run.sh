#!/usr/bin/env bash
# The main job: builds the plugin and plays a session in the simulated game.
#   scripts/run.sh [holvane-run options]            Linux build
#   scripts/run.sh --windows [holvane-run options]  the Windows DLL, under Wine
#   scripts/run.sh [--windows] check [FILE]         checks a Holvane.ini (holvane-run --help)
set -euo pipefail
caller=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
if [[ ${1:-} == --windows ]]; then
  shift
  scripts/setup.sh test >&2
  cmake --preset windows -DHOLVANE_TESTS=OFF >/dev/null
  cmake --build --preset windows --target holvane-run >/dev/null
  cd "$caller"  # file names on the command line are the caller's
  exec "$root"/scripts/wine-run.sh "$root"/build/windows/bin/holvane-run.exe "$@"
fi
scripts/setup.sh run >&2
cmake --preset linux -DHOLVANE_TESTS=OFF >/dev/null
cmake --build --preset linux --target holvane-run >/dev/null
cd "$caller"
exec "$root"/build/linux/bin/holvane-run "$@"
