#!/usr/bin/env bash
# The main job: builds the plugin and plays a session in the simulated game.
#   scripts/run.sh [holvane-run options]            Linux build
#   scripts/run.sh --windows [holvane-run options]  the Windows DLL, under Wine
#   scripts/run.sh [--windows] check [FILE]         checks a Holvane.ini (holvane-run --help)
# It builds into build/run-linux or build/run-windows, folders of its own, so that it leaves the
# maintainers' build folders (and their tests) alone. Standard output is holvane-run's alone.
set -euo pipefail
caller=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
# holvane-run's advice names the command as the reader typed it.
export HOLVANE_RUN_COMMAND=scripts/run.sh
if [[ ${1:-} == --windows ]]; then
  shift
  HOLVANE_RUN_COMMAND="scripts/run.sh --windows"
  scripts/setup.sh test
  scripts/build.sh run-windows "Holvane.dll and holvane-run.exe" holvane-run
  cd "$caller"  # file names on the command line are the caller's
  exec "$root"/scripts/wine-run.sh "$root"/build/run-windows/bin/holvane-run.exe "$@"
fi
scripts/setup.sh run
scripts/build.sh run-linux "the Linux plugin and holvane-run" holvane-run
cd "$caller"
exec "$root"/build/run-linux/bin/holvane-run "$@"
