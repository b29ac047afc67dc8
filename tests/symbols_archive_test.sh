#!/usr/bin/env bash
# The symbols archive belongs to the DLL of the mod archive packed with it: its checksum names
# that DLL, and its debug DLL, stripped, is that DLL but for the header's time stamp and checksum,
# which the strip writes anew.
#   tests/symbols_archive_test.sh MOD_ARCHIVE SYMBOLS_ARCHIVE WORK_FOLDER VERSION
set -euo pipefail
mod_archive=$1 symbols_archive=$2 work=$3 version=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/mod" "$work/symbols"
unzip -q "$mod_archive" -d "$work/mod"
unzip -q "$symbols_archive" -d "$work/symbols"
dll=$work/mod/SFSE/Plugins/Holvane.dll
debug=$work/symbols/Holvane.dll.debug

listing=$(unzip -Z1 "$symbols_archive" | sort)
[[ $listing == $'Holvane.dll.debug\nHolvane.dll.sha256\nbuild.txt' ]] ||
  fail "the symbols archive holds: $listing"

(cd "$work/mod/SFSE/Plugins" && sha256sum --quiet -c "$work/symbols/Holvane.dll.sha256") ||
  fail "Holvane.dll.sha256 does not name the mod archive's Holvane.dll"

x86_64-w64-mingw32-objdump -h "$debug" | grep -q ' \.debug_line ' ||
  fail "Holvane.dll.debug has no line table"
x86_64-w64-mingw32-objcopy --strip-all "$debug" "$work/stripped.dll"
# cmp -l counts bytes from 1: the COFF header's time stamp, and the optional header's checksum.
pe=$(od -An -tu4 -j60 -N4 "$dll" | tr -d ' ')
allowed=" $((pe + 9)) $((pe + 10)) $((pe + 11)) $((pe + 12)) $((pe + 89)) $((pe + 90)) $((pe + 91)) $((pe + 92)) "
[[ $(stat -c %s "$work/stripped.dll") == "$(stat -c %s "$dll")" ]] ||
  fail "Holvane.dll.debug, stripped, is $(stat -c %s "$work/stripped.dll") bytes; the DLL $(stat -c %s "$dll")"
while read -r at _ _; do
  [[ $allowed == *" $at "* ]] || fail "Holvane.dll.debug, stripped, differs from the DLL at byte $at"
done < <(cmp -l "$work/stripped.dll" "$dll" || true)

build=$(cat "$work/symbols/build.txt")
[[ $build == "Holvane $version"$'\n'"source commit "* ]] || fail "build.txt reads: $build"
echo "the symbols archive belongs to the mod archive's Holvane.dll"
