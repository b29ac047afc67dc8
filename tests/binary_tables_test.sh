#!/usr/bin/env bash
# The plugin exports exactly SFSEPlugin_Version and SFSEPlugin_Load; the Windows DLL imports
# system DLLs only, so that a player needs nothing but the game and the script extender. It is
# hardened: ASLR with high-entropy addresses, NX and the stack protector (seen in the symbols of
# Holvane.dll.debug beside it), and its headers hold no time stamp; the Linux plugin, with the third
# argument "hardened", has the stack protector and glibc's checked calls.
#   tests/binary_tables_test.sh windows PLUGIN FORTIFY-PROBE.obj
#   tests/binary_tables_test.sh linux PLUGIN [hardened]   (holvane-run beside it: RUNPATH $ORIGIN)
#   tests/binary_tables_test.sh settings-check HolvaneCheck.exe
# HolvaneCheck.exe imports KERNEL32 and the C runtime only, known DLLs that Windows always takes
# from System32: any other is searched for beside the program before its TLS callback can say
# where from (holvane_check/SystemLibrary.h). Its stack protector is its own
# (holvane_check/StackGuard.h): libssp's seeds through ADVAPI32, whose crypto calls forward to
# CRYPTSP.dll, no known DLL.
set -euo pipefail
target=$1 plugin=$2 hardened=${3:-} probe=${3:-}
expected_exports=$'SFSEPlugin_Load\nSFSEPlugin_Version'
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ $target == settings-check ]]; then
  imports=$(x86_64-w64-mingw32-objdump -p "$plugin" | grep -oE 'DLL Name: .*' | cut -d' ' -f3 | sort -f)
  echo "imports:"; echo "$imports"
  [[ ${imports,,} == $'kernel32.dll\nmsvcrt.dll' ]] ||
    fail "imports other than KERNEL32.dll and msvcrt.dll"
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

  characteristics=$(sed -n '/^DllCharacteristics/,/^[A-Z]/p' <<<"$dump")
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$flag" <<<"$characteristics" || fail "DllCharacteristics lacks $flag"
  done
  pe=$(od -An -tu4 -j60 -N4 "$plugin" | tr -d ' ')
  stamp=$(od -An -tx4 -j$((pe + 8)) -N4 "$plugin" | tr -d ' ')
  [[ $stamp == 00000000 ]] || fail "the COFF header holds the time stamp 0x$stamp, not 0"
  grep -qE '^Time/Date stamp\s+0$' <<<"$dump" || fail "the export table holds a time stamp"
  [[ -f $plugin.debug ]] || fail "no $plugin.debug beside the DLL, to read its symbols"
  symbols=$(x86_64-w64-mingw32-nm --defined-only "$plugin.debug")
else
  exports=$(nm -D --defined-only "$plugin" | awk '{print $3}' | sort)
  echo "exports:"; echo "$exports"
  [[ $exports == "$expected_exports" ]] || fail "exports differ from: $expected_exports"
  symbols=$(nm -D --undefined-only "$plugin")
  # The plugin and holvane-run beside it find the platform library beside them, not at the build
  # folder's absolute path.
  for binary in "$plugin" "$(dirname "$plugin")/holvane-run"; do
    runpath=$(readelf -d "$binary" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
    echo "$(basename "$binary") RUNPATH: $runpath"
    [[ $runpath == '$ORIGIN' ]] || fail "$binary's RUNPATH is '$runpath', not \$ORIGIN"
  done
fi

# The stack protector's failure call. _FORTIFY_SOURCE shows in the checked calls (__*_chk) the
# plugin's code makes: glibc's in the Linux plugin; in the DLL, MinGW-w64's headers prove most
# copies' bounds when compiling and leave a checked call where the length is known only as it runs
# (the settings reader's path composition calls __memcpy_chk). The probe, built with the same
# flags, shows that the headers check a copy whose length is not known.
if [[ $target == windows || $hardened == hardened ]]; then
  grep -qE " __stack_chk_fail(@|$)" <<<"$symbols" ||
    fail "no stack protector: __stack_chk_fail is not linked in"
  if [[ $target == linux ]]; then
    grep -qE " __[a-z0-9_]+_chk(@|$)" <<<"$symbols" ||
      fail "no _FORTIFY_SOURCE: no checked C library call (__*_chk) is linked in"
    echo "hardened: the stack protector is linked in, and checked C library calls"
  else
    x86_64-w64-mingw32-nm --undefined-only "$probe" | grep -qE " __memcpy_chk$" ||
      fail "no _FORTIFY_SOURCE: the probe built with the Windows flags has no __memcpy_chk"
    checked=$(x86_64-w64-mingw32-objdump -d "$plugin.debug" |
      awk '/^[0-9a-f]+ <.*>:$/ {f = $2} /call.*<__[a-z0-9_]+_chk>/ {print f " calls " $NF}' |
      sort -u | x86_64-w64-mingw32-c++filt)
    [[ -n $checked ]] ||
      fail "no _FORTIFY_SOURCE in the DLL: none of its functions calls a checked call (__*_chk)"
    echo "checked calls in the DLL:"; echo "$checked"
    echo "hardened: the stack protector is linked in, and the DLL makes checked calls"
  fi
fi
