#!/usr/bin/env bash
# The plugin exports exactly SFSEPlugin_Version and SFSEPlugin_Load; the Windows DLL imports
# system DLLs only, so that a player needs nothing but the game and the script extender.
#   check_binary_tables.sh windows|linux PLUGIN
#   check_binary_tables.sh settings-check HolvaneCheck.exe
# HolvaneCheck.exe imports KERNEL32 and the C runtime only, the two libraries Windows always takes
# from System32: any other is searched for beside the program before main can say where from
# (checker/SystemLibrary.h).
set -euo pipefail
target=$1 plugin=$2
expected_exports=$'SFSEPlugin_Load\nSFSEPlugin_Version'
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ $target == settings-check ]]; then
  imports=$(x86_64-w64-mingw32-objdump -p "$plugin" | grep -oE 'DLL Name: .*' | cut -d' ' -f3 | sort -f)
  echo "imports:"; echo "$imports"
  [[ ${imports,,} == $'kernel32.dll\nmsvcrt.dll' ]] || fail "imports more than KERNEL32.dll and msvcrt.dll"
elif [[ $target == windows ]]; then
  dump=$(x86_64-w64-mingw32-objdump -p "$plugin")
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^\s+\[' | grep -oE '\] [A-Za-z_0-9]+$' | cut -c3- | sort)
  imports=$(grep -oE 'DLL Name: .*' <<<"$dump" | cut -d' ' -f3 | sort -f)
  echo "exports:"; echo "$exports"; echo "imports:"; echo "$imports"
  [[ $exports == "$expected_exports" ]] || fail "exports differ from: $expected_exports"
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll|user32.dll|shell32.dll|msvcrt.dll|advapi32.dll|api-ms-win-crt-*.dll) ;;
      *) fail "imports $dll, which players do not have" ;;
    esac
  done <<<"$imports"
  grep -qE 'Magic\s+020b\s+\(PE32\+\)' <<<"$dump" || fail "not a 64-bit DLL"
else
  exports=$(nm -D --defined-only "$plugin" | awk '{print $3}' | sort)
  echo "exports:"; echo "$exports"
  [[ $exports == "$expected_exports" ]] || fail "exports differ from: $expected_exports"
fi
