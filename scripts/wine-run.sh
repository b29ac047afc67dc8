#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the project's own prefix (build/wineprefix)
# unless WINEPREFIX names another.
#   scripts/wine-run.sh PROGRAM [ARGS...]
# A prefix below the project's build folder is prepared on first use: a wineserver that stays up
# for ten minutes after its last program (scripts/wine-run.sh --stop stops it), Wine's services
# started away from the caller's output (they would hold a test runner's pipes open), and a
# Documents folder of the prefix's own instead of Wine's link to the home folder. A prefix of
# your own is used as it is.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [[ ! -x $wine ]]; then
  echo "wine-run: $wine is missing; scripts/setup.sh test installs Wine" >&2
  exit 127
fi

prepare() {
  mkdir -p "$WINEPREFIX"
  # One preparation at a time: programs started side by side wait for it.
  exec 9>"$WINEPREFIX/.prepare-lock"
  flock 9
  # 0: this call started the server; 2: one is running for the prefix.
  local started=0
  "$wineserver" -p600 </dev/null >/dev/null 2>&1 || started=$?
  if [[ $started == 0 || ! -f $WINEPREFIX/.prepared ]]; then
    [[ -f $WINEPREFIX/system.reg ]] ||
      echo "wine-run: creating the Wine prefix $WINEPREFIX (first time, about 10 s)..." >&2
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
    own_documents
    touch "$WINEPREFIX/.prepared"
  fi
  flock -u 9
  exec 9>&-
}

# The user's Documents folder in the prefix, a real folder rather than a link to $HOME.
own_documents() {
  local users=$WINEPREFIX/drive_c/users user documents
  for user in "$users"/*/; do
    user=${user%/}
    [[ ${user##*/} == Public ]] && continue
    documents=$user/Documents
    if [[ -L $documents ]]; then
      rm "$documents"
    fi
    mkdir -p "$documents"
  done
}

if [[ ${1:-} == --stop ]]; then
  "$wineserver" -k >/dev/null 2>&1 || true
  exit 0
fi
if [[ $WINEPREFIX == "$here"/build/* ]]; then
  prepare
fi
exec "$wine" "$@"
