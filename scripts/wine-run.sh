#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the project's own prefix (build/wineprefix)
# unless WINEPREFIX names another.
#   scripts/wine-run.sh PROGRAM [ARGS...]
# A prefix below the project's build folder is prepared on first use: a wineserver that stays up
# for ten minutes after its last program (scripts/wine-run.sh --stop stops it), Wine's services
# started away from the caller's output (they would hold a test runner's pipes open), and a
# Documents folder of the prefix's own instead of Wine's link to the home folder. Wine keeps the
# server's socket below TMPDIR: the prefix's wineserver stays below the one it started under
# (written in the prefix), whatever TMPDIR a later call has. Programs run there in the locale
# C.UTF-8 whatever the caller's: Wine names Unix files in the locale's character set, and takes
# its ANSI code page (1252 in C.UTF-8) from the locale. A prefix of your own is used as it is.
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
# Without its preloader Wine now and then finds the fixed address of the shared user data taken
# and ends the program before it starts, failing and, WINEDEBUG aside, without a word.
if [[ ! -x ${wine}-preloader ]]; then
  echo "wine-run: ${wine}-preloader is missing (package wine64-preloader); without it Wine now" \
    "and then fails to start a program; scripts/setup.sh test installs it" >&2
  exit 127
fi

# The folder for temporary files that the prefix's wineserver runs below, as written in the
# prefix; none when it has none that still exists.
server_tmpdir=.server-tmpdir
written_tmpdir() {
  local folder
  folder=$(cat -- "$WINEPREFIX/$server_tmpdir" 2>/dev/null) || return 0
  [[ -d $folder ]] && printf '%s' "$folder"
  return 0
}

prepare() {
  mkdir -p "$WINEPREFIX"
  # One preparation at a time: programs started side by side wait for it.
  exec 9>"$WINEPREFIX/.prepare-lock"
  flock 9
  # Another TMPDIR would start a second wineserver on the same prefix, and --stop would miss it.
  local tmpdir
  tmpdir=$(written_tmpdir)
  if [[ -z $tmpdir ]]; then
    tmpdir=$(realpath -m -- "${TMPDIR:-/tmp}")
    if [[ ! -d $tmpdir ]]; then
      echo "wine-run: the folder for temporary files $tmpdir (TMPDIR) is missing; Wine keeps" \
        "its server there" >&2
      exit 1
    fi
    printf '%s' "$tmpdir" >"$WINEPREFIX/$server_tmpdir"
  fi
  export TMPDIR=$tmpdir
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

# Stops the prefix's wineserver, under the TMPDIR it started under. Status 0 when it stopped or
# none was running there.
stop() {
  local tmpdir status=0
  tmpdir=$(written_tmpdir)
  if [[ -f $WINEPREFIX/$server_tmpdir && -z $tmpdir ]]; then
    echo "wine-run: cannot reach the wineserver of $WINEPREFIX: the folder it ran below" \
      "($(cat -- "$WINEPREFIX/$server_tmpdir")) is gone; if it still runs, it ends by itself" \
      "ten minutes after its last program" >&2
    return 1
  fi
  TMPDIR=${tmpdir:-${TMPDIR:-/tmp}} "$wineserver" -k >/dev/null 2>&1 || status=$?
  # 1: none was running.
  if ((status > 1)); then
    echo "wine-run: stopping the wineserver of $WINEPREFIX failed (wineserver -k: status" \
      "$status)" >&2
    return 1
  fi
}

if [[ ${1:-} == --stop ]]; then
  stop
  exit
fi
if [[ $WINEPREFIX == "$here"/build/* ]]; then
  # Under C (ASCII) no path with a letter outside ASCII can be reached, the prefix's own among
  # them when the checkout's folder has one.
  export LC_ALL=C.UTF-8
  unset LANGUAGE
  prepare
fi
exec "$wine" "$@"
