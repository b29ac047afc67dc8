#!/usr/bin/env bash
# Names the function and source line of each Holvane.dll frame of a crash log, from the symbols
# archive of the build that crashed. scripts/symbolize.sh --help tells how.
set -uo pipefail
shopt -s extglob
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
me=scripts/symbolize.sh

usage() {
  cat <<EOF
usage: $me [--symbols PATH] (--dll FILE | --sha256 HASH | --unchecked) [FRAME | FILE]...

Prints, for each frame of Holvane.dll, the function (with the offset inside it) and the source
file and line, inlined functions first. Frames come from the arguments, from the crash logs they
name, or, without any, from standard input: paste a crash log, or part of it, and end with Ctrl-D.

A frame is Holvane.dll+OFFSET anywhere in a line (Holvane.dll+0x20a9, Holvane.dll+20A9,
Holvane.dll+0x20a9 (...)), any number per line; frames of other modules are left out. A line or
argument of nothing but hexadecimal numbers (20a9 0x20b4) is a list of bare offsets. An offset
that is not a hexadecimal number (Holvane.dll+0xZZZ) is shown as written and named malformed.

An argument that names a file is a crash log to read (UTF-8 or UTF-16, as Notepad saves it; a
name starting with - goes after --), unless it is a list of bare offsets: 20a9 is the offset even
where a file has that name (it says so); ./20a9 is the file. Any other argument is frame text;
one that holds no frame of any module (NAME.dll+ or NAME.exe+) is taken for a crash log that is
not there (exit status 2).

  --symbols PATH  a symbols archive (Holvane-2.5-symbols.zip), an unpacked one, or a folder
                  holding archives of several builds: the one of the player's build is taken,
                  found by what it holds (Holvane.dll.sha256), whatever its name, in the
                  folder and below. Default: $root/dist
  --dll FILE      the player's Holvane.dll: the symbols must be those of this very file
  --sha256 HASH   the same, by the DLL's SHA-256 (PowerShell: Get-FileHash Holvane.dll)
  --unchecked     use the one archive given without knowing the player's build; the lines are
                  right only if the player has the DLL of that archive
  -h, --help      this text

Exit status: 0 every frame named; 1 a frame could not be named (malformed, or not code of
Holvane.dll), or none was found; 2 a wrong command line or a file that cannot be read (it names
the file); 3 refused: the symbols belong to another build.

Names from the archive and the crash log are shown with their control characters as "?", so that
none of them can send escape sequences to the terminal.
EOF
}

# shown TEXT [lines]: TEXT with each control character (an escape sequence's start, a carriage
# return, a C1 control in UTF-8) as "?"; with "lines", line breaks stay. A file name, an archive's
# build.txt and the names in its debug file come from outside and must not drive the terminal.
shown() {
  local LC_ALL=C
  local text=$1
  if [[ ${2:-} == lines ]]; then
    text=${text//[$'\x01'-$'\x09'$'\x0b'-$'\x1f'$'\x7f']/?}
  else
    text=${text//[$'\x01'-$'\x1f'$'\x7f']/?}
  fi
  text=${text//$'\xc2'[$'\x80'-$'\x9f']/?}
  printf '%s' "$text"
}
say() {  # message...: a line on standard error
  printf '%s: %s\n' "$me" "$(shown "$*" lines)" >&2
}
fail() {  # status, message...
  local status=$1
  shift
  say "$@"
  exit "$status"
}

symbols=$root/dist dll="" sha256="" unchecked=0 frames_given=0
args=()
while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --symbols | --dll | --sha256)
      (($# >= 2)) || fail 2 "$1 needs a value (see --help)"
      case $1 in
        --symbols) symbols=$2 ;;
        --dll) dll=$2 ;;
        --sha256) sha256=$2 ;;
      esac
      shift 2 ;;
    --unchecked) unchecked=1; shift ;;
    --) shift; args+=("$@"); break ;;
    -?*) fail 2 "unknown option $1 (see --help)" ;;
    *) args+=("$1"); shift ;;
  esac
done
((${#args[@]})) && frames_given=1
# A name that starts with "-" would be an option to unzip, find or objdump.
[[ $symbols == -* ]] && symbols=./$symbols
[[ $dll == -* ]] && dll=./$dll

# What each argument is: frames, or a crash log to read. Checked before any work, so that a
# mistyped file name is said at once.
bare_offsets='^[[:space:],]*((0[xX])?[0-9a-fA-F]+[[:space:],]*)+$'
any_frame='\.([dD][lL][lL]|[eE][xX][eE])\+'
kinds=()
for arg in "${args[@]}"; do
  if [[ $arg =~ $bare_offsets ]]; then
    kinds+=(frames)
    [[ -e $arg ]] && say "$arg is read as an offset; for the file of that name give ./$arg"
  elif [[ -d $arg ]]; then
    fail 2 "$arg is a folder, not a crash log"
  elif [[ -e $arg ]]; then
    [[ -f $arg && -r $arg ]] || fail 2 "cannot read the crash log $arg"
    kinds+=(file)
  elif [[ $arg =~ $any_frame ]]; then
    kinds+=(frames)
  else
    fail 2 "cannot read the crash log $arg: there is no such file (nor is it a frame:" \
      "see --help for the forms)"
  fi
done

tools=(x86_64-w64-mingw32-addr2line x86_64-w64-mingw32-nm x86_64-w64-mingw32-objdump unzip sha256sum)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || fail 2 "$tool is missing: scripts/setup.sh test installs it"
done

# ---- Which build crashed ----------------------------------------------------------------------
if [[ -n $dll && -n $sha256 ]]; then
  fail 2 "give the player's DLL (--dll) or its SHA-256 (--sha256), not both"
elif [[ -n $dll ]]; then
  [[ -f $dll && -r $dll ]] || fail 2 "cannot read the player's DLL $dll"
  [[ $(head -c 2 -- "$dll") == MZ ]] || fail 2 "$dll is not a Windows DLL"
  sha256=$(sha256sum -- "$dll") || fail 2 "cannot read $dll"
  sha256=${sha256%% *}
elif [[ -n $sha256 ]]; then
  # As PowerShell or certutil print it: either case, maybe with blanks between the bytes.
  sha256=$(tr -d ' \t\r\n' <<<"$sha256" | tr 'A-F' 'a-f')
  [[ $sha256 =~ ^[0-9a-f]{64}$ ]] || fail 2 "--sha256 wants 64 hexadecimal digits, got '$sha256'"
elif ((!unchecked)); then
  fail 2 "which build crashed? Give the player's Holvane.dll (--dll FILE) or its SHA-256" \
    "(--sha256 HASH; the player gets it with PowerShell: Get-FileHash Holvane.dll)." \
    "--unchecked uses the symbols without that check."
fi

work=$(mktemp -d) || fail 2 "cannot make a temporary folder"
trap 'rm -rf "$work"' EXIT

# archive_file ARCHIVE NAME: prints one file of an archive, or of an unpacked one (a folder).
archive_file() {
  if [[ -d $1 ]]; then
    cat -- "$1/$2" 2>/dev/null
  else
    unzip -p "$1" "$2" 2>/dev/null
  fi
}
archive_sha256() {
  local line
  line=$(archive_file "$1" Holvane.dll.sha256) || return 1
  line=${line%% *}
  [[ $line =~ ^[0-9a-f]{64}$ ]] || return 1
  echo "$line"
}

# ---- The symbols of that build ----------------------------------------------------------------
[[ -e $symbols ]] || fail 2 "no symbols at $symbols"
archive=""
if [[ -f $symbols || -f $symbols/Holvane.dll.sha256 ]]; then
  archive=$symbols
  if [[ -f $archive ]]; then
    listing=$(unzip -Z1 "$archive" 2>&1) || fail 2 "cannot read $archive: $listing"
  fi
  theirs=$(archive_sha256 "$archive") ||
    fail 2 "$archive is not a symbols archive: it lacks Holvane.dll.sha256 (or cannot be read)"
  if ((!unchecked)) && [[ $theirs != "$sha256" ]]; then
    fail 3 "refused: $archive holds the symbols of another build of Holvane.dll.
  these symbols belong to the DLL with SHA-256 $theirs
  the player's DLL has SHA-256                 $sha256
Take the symbols archive of the player's build (its Holvane.dll.sha256 names that checksum)."
  fi
elif [[ -d $symbols ]]; then
  if ((unchecked)); then
    fail 2 "--unchecked takes one symbols archive, not the folder $symbols"
  fi
  # Archives are known by what they hold, not by their names: a browser saves a second download
  # as "Holvane-2.5-symbols (1).zip". Mod archives and the like beside them are passed over.
  searched=0
  while IFS= read -r -d '' candidate; do
    if [[ $candidate == */Holvane.dll.sha256 ]]; then
      candidate=${candidate%/Holvane.dll.sha256}  # an unpacked one
    elif ! listing=$(unzip -Z1 "$candidate" 2>&1); then
      say "skipping $candidate: unzip cannot read it: ${listing%%$'\n'*}"
      continue
    elif ! grep -qxF Holvane.dll.sha256 <<<"$listing"; then
      continue
    fi
    searched=$((searched + 1))
    if ! theirs=$(archive_sha256 "$candidate"); then
      say "skipping $candidate: its Holvane.dll.sha256 holds no SHA-256"
    elif [[ $theirs == "$sha256" ]]; then
      archive=$candidate
      break
    fi
  done < <(find "$symbols" -type f \( -iname '*.zip' -o -name Holvane.dll.sha256 \) -print0 |
    sort -z)
  [[ -n $archive ]] || fail 3 "refused: none of the $searched symbols archives in $symbols" \
    "belongs to the player's build (SHA-256 $sha256)."
else
  fail 2 "cannot read the symbols at $symbols"
fi

debug=$work/Holvane.dll.debug
if ! archive_file "$archive" Holvane.dll.debug >"$debug" || [[ ! -s $debug ]]; then
  fail 2 "cannot take Holvane.dll.debug out of $archive"
fi
build=$(archive_file "$archive" build.txt | tr -d '\r' | awk 'NR > 1 { printf ", " } { printf "%s", $0 }')
if ((unchecked)); then
  say "not checked against the player's DLL: the lines are right only for the build of $archive"
fi
echo "symbols: $(shown "$archive") ($(shown "${build:-no build.txt}"))"

# ---- The image: its base, and where its code lies ---------------------------------------------
headers=$(x86_64-w64-mingw32-objdump -p -- "$debug" 2>&1) ||
  fail 2 "cannot read Holvane.dll.debug of $archive: $headers"
section_table=$(x86_64-w64-mingw32-objdump -h -- "$debug" 2>&1) ||
  fail 2 "cannot read Holvane.dll.debug of $archive: $section_table"
base=$(awk '$1 == "ImageBase" {print $2; exit}' <<<"$headers")
[[ -n $base ]] || fail 2 "Holvane.dll.debug of $archive has no PE header"
base=$((16#$base))
# One row per section the shipped DLL has too (the debug information is not loaded): name, start
# and end offset, whether it holds code.
sections=() image_size=0
while read -r name vma size kind; do
  start=$((16#$vma - base)) end=$((16#$vma - base + 16#$size))
  sections+=("$name $start $end $kind")
  ((end > image_size)) && image_size=$(((end + 0xfff) & ~0xfff))
done < <(awk '
  $1 ~ /^[0-9]+$/ && NF == 7 { name = $2; size = $3; vma = $4; next }
  name != "" && name !~ /^\.debug/ { print name, vma, size, ($0 ~ /CODE/ ? "code" : "data") }
  { name = "" }' <<<"$section_table")
((${#sections[@]})) || fail 2 "Holvane.dll.debug of $archive has no sections"

# ---- The frames -------------------------------------------------------------------------------
# offsets_in LINE: prints the offset of each frame a line names, one a line after a "+", as
# written: the text after "Holvane.dll+" up to a blank or a bracket (a sentence's full stop left
# out), which may be empty.
offsets_in() {
  local line=${1//$'\r'/}
  local found
  found=$(grep -oiE '(^|[^a-z0-9_.-])holvane\.dll\+[^][:space:](){}<>,;:|"'"'"']*' <<<"$line" |
    sed -E 's/^.?holvane\.dll\+/+/I; s/\.+$//')
  if [[ -z $found && $line =~ $bare_offsets ]]; then
    found=$(tr -s ' \t,' '\n' <<<"$line" | grep -v '^$' | sed 's/^/+/')
  fi
  [[ -n $found ]] && printf '%s\n' "$found"
  return 0
}

# offsets: each frame's offset in hexadecimal, without 0x and leading zeros ("" for 0); malformed:
# the text of a frame whose offset is none, which is shown as written, never read as some offset.
offsets=() malformed=()
collect() {
  local offset
  while IFS= read -r offset; do
    offset=${offset#+}
    if [[ $offset =~ ^(0[xX])?[0-9a-fA-F]+$ ]]; then
      offset=${offset#0[xX]}
      offsets+=("${offset##+(0)}") malformed+=("")
    else
      offsets+=("") malformed+=("Holvane.dll+$offset")
    fi
  done < <(offsets_in "$1")
}
# crash_log FILE: its text in UTF-8, as Notepad may have saved it (UTF-16 or UTF-8, with a BOM).
# One read into a file of our own: standard input may be a pipe.
crash_log() {
  local bom
  bom=$(head -c 3 -- "$1" | od -An -tx1 | tr -d ' \n') || return 1
  case $bom in
    fffe* | feff*) iconv -f UTF-16 -t UTF-8 -- "$1" ;;
    efbbbf) tail -c +4 -- "$1" ;;
    *) cat -- "$1" ;;
  esac
}
read_crash_log() {  # file, name to show
  crash_log "$1" >"$work/crash log" 2>"$work/crash log.err" ||
    fail 2 "cannot read the crash log $2: $(cat "$work/crash log.err")"
  while IFS= read -r line || [[ -n $line ]]; do
    collect "$line"
  done <"$work/crash log"
}
if ((frames_given)); then
  for i in "${!args[@]}"; do
    arg=${args[i]}
    if [[ ${kinds[i]} == file ]]; then
      read_crash_log "$arg" "$arg"
    else
      while IFS= read -r line || [[ -n $line ]]; do
        collect "$line"
      done <<<"$arg"
    fi
  done
else
  [[ -t 0 ]] && echo "$me: paste the crash log (or its frames), then Ctrl-D" >&2
  cat >"$work/input" || fail 2 "cannot read standard input"
  read_crash_log "$work/input" "on standard input"
fi
((${#offsets[@]})) || {
  echo "$me: no frame of Holvane.dll in the input (see --help for the forms)" >&2
  exit 1
}

# Each frame's address, or why it has none.
addresses=() problems=()
for i in "${!offsets[@]}"; do
  offset=${offsets[i]:-0}
  addresses[i]="" problems[i]=""
  if [[ -n ${malformed[i]} ]]; then
    if [[ ${malformed[i]} == Holvane.dll+ ]]; then
      problems[i]="malformed: no offset follows Holvane.dll+"
    else
      problems[i]="malformed: \"${malformed[i]#Holvane.dll+}\" is not a hexadecimal offset"
    fi
    continue
  fi
  if ((${#offset} > 8)) || ((16#$offset >= image_size)); then
    problems[i]=$(printf 'outside Holvane.dll: its image is 0x%x bytes' "$image_size")
    continue
  fi
  rva=$((16#$offset)) section="" kind=""
  for row in "${sections[@]}"; do
    read -r name start end what <<<"$row"
    if ((rva >= start && rva < end)); then
      section=$name kind=$what
      break
    fi
  done
  if [[ -z $section ]]; then
    problems[i]="not code: the offset lies in no section of Holvane.dll (its headers, or padding)"
  elif [[ $kind != code ]]; then
    problems[i]="not code: the offset lies in $section"
  else
    addresses[i]=$(printf '0x%x' $((base + rva)))
  fi
done

# The symbol each address lies in (the outermost function, whose offset a frame shows), and the
# source lines, inlined functions first.
declare -A symbol_of lines_of seen
code=()
for i in "${!addresses[@]}"; do
  address=${addresses[i]}
  [[ -n $address && -z ${seen[$address]:-} ]] && seen[$address]=1 && code+=("$address")
done
if ((${#code[@]})); then
  printf '%d\n' "${code[@]}" >"$work/addresses"
  x86_64-w64-mingw32-nm -n -C -t d --defined-only -- "$debug" >"$work/symbols" 2>"$work/nm.err" ||
    fail 2 "cannot read the symbols of $archive: $(cat "$work/nm.err")"
  while IFS=$'\t' read -r address start name; do
    symbol_of[$address]="$start"$'\t'"$name"
  done < <(awk '
    NR == FNR { want[FNR] = $1 + 0; n = FNR; next }
    $2 != "t" && $2 != "T" { next }
    {
      start = $1 + 0; name = $0; sub(/^[^ ]+ [^ ]+ /, "", name)
      if (name ~ /^\./) next
      for (i = 1; i <= n; i++) if (want[i] >= start) { best[i] = start; label[i] = name }
    }
    END { for (i = 1; i <= n; i++) if (i in best) printf "%.0f\t%.0f\t%s\n", want[i], best[i], label[i] }
  ' "$work/addresses" "$work/symbols")
  current=""
  while IFS= read -r line; do
    if [[ $line =~ ^0x[0-9a-f]+$ ]]; then
      current=$((16#${line#0x}))
    elif [[ -n $current ]]; then
      lines_of[$current]+="$line"$'\n'
    fi
  done < <(x86_64-w64-mingw32-addr2line -a -f -C -i -e "$debug" "${code[@]}" 2>&1)
fi

# ---- What they were ---------------------------------------------------------------------------
status=0
for i in "${!offsets[@]}"; do
  offset=${offsets[i]:-0}
  if [[ -n ${malformed[i]} ]]; then
    printf '%s\n' "$(shown "${malformed[i]}")"
  else
    echo "Holvane.dll+0x${offset,,}"
  fi
  if [[ -n ${problems[i]} ]]; then
    echo "  $(shown "${problems[i]}")"
    status=1
    continue
  fi
  address=$((addresses[i]))
  if [[ -z ${symbol_of[$address]:-} ]]; then
    echo "  no function of Holvane.dll holds this offset"
    status=1
    continue
  fi
  start=${symbol_of[$address]%%$'\t'*} symbol=${symbol_of[$address]#*$'\t'}
  # addr2line gives pairs of lines, function and file:line, the innermost function first.
  mapfile -t pairs < <(printf '%s' "${lines_of[$address]:-}")
  for ((j = 0; j + 1 < ${#pairs[@]}; j += 2)); do
    name=${pairs[j]} place=${pairs[j + 1]%% (discriminator*}
    if [[ $place == *:\? || $place == *:0 || $place == \?\?* ]]; then
      place="(no source line)"
    else
      place="at $place"
    fi
    if ((j + 2 < ${#pairs[@]})); then
      echo "  $(shown "$name") (inlined) $(shown "$place")"
    else
      printf '  %s+0x%x %s\n' "$(shown "$symbol")" $((address - start)) "$(shown "$place")"
    fi
  done
  ((${#pairs[@]} >= 2)) ||
    printf '  %s+0x%x (no source line)\n' "$(shown "$symbol")" $((address - start))
done
exit "$status"
