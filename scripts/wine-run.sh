#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the project's own prefix unless one is given.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
exec /usr/lib/wine/wine64 "$@"
