#!/usr/bin/env bash
# The symbols archive belongs to the DLL of the mod archive packed with it: its checksum names
# that DLL, and its debug DLL, stripped as the build strips it (with the header's time stamp 0), is
# that DLL byte for byte.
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
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-objcopy --strip-all "$debug" "$work/stripped.dll"
if ! cmp -s "$work/stripped.dll" "$dll"; then
  fail "Holvane.dll.debug, stripped, is not the DLL: $(cmp "$work/stripped.dll" "$dll" 2>&1 | head -n 1)"
fi

build=$(cat "$work/symbols/build.txt")
[[ $build == "Holvane $version"$'\n'"source commit "* ]] || fail "build.txt reads: $build"
echo "the symbols archive belongs to the mod archive's Holvane.dll"
