#!/usr/bin/env bash
# scripts/symbolize.sh on the packed archives: offsets a few bytes into known functions name that
# function and a line inside it; every way a crash log writes a frame; the symbols of another
# build refused; the archive of the player's build found among others.
#   tests/symbolize_test.sh SYMBOLIZE MOD_ARCHIVE SYMBOLS_ARCHIVE SOURCE_FOLDER WORK_FOLDER
set -uo pipefail
symbolize=$1 mod_archive=$2 symbols_archive=$3 source=$4 work=$5
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A folder with a blank and non-ASCII letters, as a maintainer's may have.
work="$work/crash reports für 2.5"
rm -rf "$work"
mkdir -p "$work/releases/2.5" "$work/player"
unzip -q "$mod_archive" SFSE/Plugins/Holvane.dll -d "$work/player"
dll=$work/player/SFSE/Plugins/Holvane.dll
symbols=$work/releases/2.5/Holvane-2.5-symbols.zip
cp "$symbols_archive" "$symbols"
unzip -q "$symbols" Holvane.dll.debug -d "$work"

# run ARGS...: the command's standard output, error and exit status in $out, $err, $status.
run() {
  out=$("$symbolize" "$@" 2>"$work/stderr")
  status=$?
  err=$(cat "$work/stderr")
}
expect_status() {  # what, expected status
  [[ $status == "$2" ]] || fail "$1: exit status $status, not $2; stderr: $err; stdout: $out"
}

# The offset of a function in the DLL, from the symbols.
base=$((16#$(x86_64-w64-mingw32-objdump -p "$work/Holvane.dll.debug" | awk '$1 == "ImageBase" {print $2}')))
offset_of() {
  local address
  address=$(x86_64-w64-mingw32-nm -C "$work/Holvane.dll.debug" | awk -v name="$1" '
    { line = $0; sub(/^[^ ]+ [^ ]+ /, "", line) } line == name && ($2 == "T" || $2 == "t") { print $1; exit }')
  [[ -n $address ]] || { fail "no symbol $1"; echo 0; return; }
  echo $((16#$address - base))
}
# The source lines of a function: its signature up to the first closing brace in column one.
lines_of() {  # file, text of the signature
  awk -v text="$2" 'index($0, text) && !from { from = NR } from && /^}/ { print from, NR; exit }' \
    "$source/$1"
}

# ---- Known functions: the function, the offset inside it, a line of it -----------------------
load=$(offset_of SFSEPlugin_Load)
patch=$(offset_of "timing::PatchVar(bool, bool)")
cases=(
  "$load|0|SFSEPlugin_Load|SFSEPlugin/Main.cpp|bool SFSEPlugin_Load("
  "$load|5|SFSEPlugin_Load|SFSEPlugin/Main.cpp|bool SFSEPlugin_Load("
  "$load|0x20|SFSEPlugin_Load|SFSEPlugin/Main.cpp|bool SFSEPlugin_Load("
  "$patch|5|timing::PatchVar(bool, bool)|SFSEPlugin/timing/PatchVar.cpp|std::int32_t PatchVar("
  "$patch|0x30|timing::PatchVar(bool, bool)|SFSEPlugin/timing/PatchVar.cpp|std::int32_t PatchVar("
)
for case in "${cases[@]}"; do
  IFS='|' read -r start into function file signature <<<"$case"
  frame=$(printf 'Holvane.dll+0x%x' $((start + into)))
  run --symbols "$symbols" --dll "$dll" "$frame"
  expect_status "$frame" 0
  read -r first last < <(lines_of "$file" "$signature")
  outer=$(tail -n 1 <<<"$out")
  prefix=$(printf '  %s+0x%x at %s:' "$function" $((into)) "$file")
  line=${outer#"$prefix"}
  if [[ $outer != "$prefix"* || ! $line =~ ^[0-9]+$ ]]; then
    fail "$frame: the last line is '$outer', not '$prefix<line>'"
  elif ((line < first || line > last)); then
    fail "$frame: line $line lies outside $function, lines $first-$last of $file"
  fi
done

# An inlined function: the first offset of SFSEPlugin_Load where the symbols show one.
inlined=$(for ((into = 0; into < 0x180; into++)); do printf '0x%x\n' $((base + load + into)); done |
  x86_64-w64-mingw32-addr2line -a -f -i -e "$work/Holvane.dll.debug" |
  awk '
    /^0x/ { if (n > 2) exit; n = 0; at = $0; next } { n++ }
    END { if (n > 2) { sub(/^0x0*/, "", at); print at } }')
[[ -n $inlined ]] && inlined=$((16#$inlined - base - load))
if [[ -z $inlined ]]; then
  fail "no inlined function in SFSEPlugin_Load's first 0x180 bytes"
else
  frame=$(printf 'Holvane.dll+0x%x' $((load + inlined)))
  run --symbols "$symbols" --dll "$dll" "$frame"
  expect_status "$frame" 0
  mapfile -t shown <<<"$out"
  [[ ${shown[2]} =~ ^\ \ .+\ \(inlined\)\ at\ [^:]+:[0-9]+$ ]] ||
    fail "$frame: the innermost function is shown as '${shown[2]}'"
  [[ ${shown[-1]} == "$(printf '  SFSEPlugin_Load+0x%x at SFSEPlugin/Main.cpp:' "$inlined")"* ]] ||
    fail "$frame: the outermost function is shown as '${shown[-1]}'"
fi

# ---- Every form a frame comes in --------------------------------------------------------------
x=$(printf '%x' $((load + 5)))
X=${x^^}
y=$(printf '%x' $((patch + 5)))
Y=${y^^}
forms=(  # text | the frames found in it
  "Holvane.dll+0x$x|$x"
  "Holvane.dll+$X|$x"
  "Holvane.dll+0x$x (SFSEPlugin_Load)|$x"
  "Holvane.dll+0000$X|$x"
  "holvane.DLL+0x$x|$x"
  "C:\\Games\\Starfield\\Data\\SFSE\\Plugins\\Holvane.dll+$X|$x"
  "0x$x|$x"
  "$X|$x"
  "0x$x 0x$y, $y|$x $y $y"
  "	[ 1] 0x7FFC1234$X     Holvane.dll+$X	mov eax, [rcx]|$x"
  "Starfield.exe+0x1a1b8f4 Holvane.dll+0x$x Holvane.dll+0x$y|$x $y"
  "MyHolvane.dll+0x$x Starfield.exe+0x$x|"
)
for form in "${forms[@]}"; do
  text=${form%|*} expected=${form##*|}
  run --symbols "$symbols" --dll "$dll" "$text"
  found=$(grep -oE '^Holvane\.dll\+0x[0-9a-f]+$' <<<"$out" | sed 's/^Holvane.dll+0x//' | paste -sd ' ')
  [[ $found == "$expected" ]] || fail "'$text': frames '$found', not '$expected'"
  if [[ -z $expected ]]; then
    expect_status "'$text'" 1
    [[ $err == *"no frame of Holvane.dll"* ]] || fail "'$text': says '$err'"
  else
    expect_status "'$text'" 0
  fi
done

# A block pasted from a Windows crash log (CRLF), on standard input and from a file, says the same
# as the frames given one by one.
block=$'PROBABLE CALL STACK:\r\n\t[ 0] 0x7FFC12340000 Holvane.dll+'"$X"$'\r\n\t[ 1] 0x7FF6E2C3B8F4 Starfield.exe+1A1B8F4\r\n'"Holvane.dll+0x$y Holvane.dll+$X"$'\r\n'"$Y"$'\r\n'
run --symbols "$symbols" --dll "$dll" "Holvane.dll+0x$x" "Holvane.dll+0x$y" "Holvane.dll+0x$x" \
  "Holvane.dll+0x$y"
one_by_one=$out
out=$("$symbolize" --symbols "$symbols" --dll "$dll" <<<"$block" 2>"$work/stderr")
[[ $out == "$one_by_one" ]] || fail "the pasted block gives: $out"
printf '%s' "$block" >"$work/crash log.txt"
run --symbols "$symbols" --dll "$dll" "$work/crash log.txt"
[[ $out == "$one_by_one" ]] || fail "the crash log file gives: $out"

# ---- Which build: the player's DLL or its checksum against the symbols' -----------------------
cp "$dll" "$work/other.dll"  # another build: one byte of SFSEPlugin_Load differs
read -r text_start text_at < <(x86_64-w64-mingw32-objdump -h "$dll" | awk '$2 == ".text" {print $4, $6}')
at=$((load - (16#$text_start - base) + 16#$text_at))
printf '\xcc' | dd of="$work/other.dll" bs=1 seek=$at conv=notrunc status=none
cmp -s "$dll" "$work/other.dll" && fail "the other build is the same DLL"
other_sha=$(sha256sum "$work/other.dll" | cut -c1-64)
sha=$(sha256sum "$dll" | cut -c1-64)
spaced=$(sed -E 's/(..)/\1 /g' <<<"${sha^^}")  # as certutil prints it

accepted=(  # the player's build | symbols
  "--dll|$dll|$symbols"
  "--sha256|${sha^^}|$symbols"
  "--sha256|$spaced|$symbols"
  "--dll|$dll|$work/releases"
)
for case in "${accepted[@]}"; do
  IFS='|' read -r option value where <<<"$case"
  run --symbols "$where" "$option" "$value" "Holvane.dll+0x$x"
  expect_status "$option $value with $where" 0
  [[ $out == "symbols: $symbols (Holvane "* ]] || fail "$option $value: the symbols taken: $out"
done
run --symbols "$symbols" --unchecked "Holvane.dll+0x$x"
expect_status --unchecked 0
[[ $err == *"not checked against the player's DLL"* ]] || fail "--unchecked warns nothing: $err"

# A decoy among the releases, the symbols of the other build: each DLL gets its own.
mkdir -p "$work/releases/other"
cp "$symbols" "$work/releases/other/Holvane-2.5-symbols.zip"
echo "$other_sha  Holvane.dll" >"$work/Holvane.dll.sha256"
(cd "$work" && zip -q "releases/other/Holvane-2.5-symbols.zip" Holvane.dll.sha256)
run --symbols "$work/releases" --dll "$dll" "Holvane.dll+0x$x"
[[ $status == 0 && $out == "symbols: $symbols "* ]] || fail "among two releases: $status $out"
run --symbols "$work/releases" --dll "$work/other.dll" "Holvane.dll+0x$x"
[[ $status == 0 && $out == "symbols: $work/releases/other/"* ]] || fail "the other build: $status $out"
rm -r "$work/releases/other"

refused=(  # identity | symbols | what the refusal says
  "--dll|$work/other.dll|$symbols|holds the symbols of another build"
  "--sha256|$other_sha|$symbols|the player's DLL has SHA-256                 $other_sha"
  "--dll|$work/other.dll|$work/releases|none of the 1 symbols archives"
)
for case in "${refused[@]}"; do
  IFS='|' read -r option value where says <<<"$case"
  run --symbols "$where" "$option" "$value" "Holvane.dll+0x$x"
  expect_status "$option $value with $where" 3
  [[ $err == *refused:* && $err == *"$says"* ]] || fail "$option $value: says '$err'"
  [[ -z $out ]] || fail "$option $value: names frames all the same: $out"
done

# ---- What cannot be named, and commands that cannot run ---------------------------------------
rdata=$(x86_64-w64-mingw32-objdump -h "$work/Holvane.dll.debug" | awk '$2 == ".rdata" {print $4}')
rdata=$(printf '%x' $((16#$rdata - base + 0x10)))
unnamed=(  # frame | what is said
  "Holvane.dll+0x7fffff|outside Holvane.dll: its image is 0x"
  "Holvane.dll+0x$rdata|not code: the offset lies in .rdata"
  "Holvane.dll+0x10|not code: the offset lies in no section"
)
for case in "${unnamed[@]}"; do
  frame=${case%%|*} says=${case#*|}
  run --symbols "$symbols" --dll "$dll" "Holvane.dll+0x$x" "$frame"
  expect_status "$frame" 1
  [[ $out == *$'\n'"  $says"* ]] || fail "$frame: says '$out'"
  [[ $out == *"SFSEPlugin_Load+0x5 at "* ]] || fail "$frame: the good frame beside it is lost: $out"
done

errors=(  # arguments (| between) | what is said
  "Holvane.dll+0x$x|which build crashed?"
  "--dll|$work/other.dll|--sha256|$sha|not both"
  "--sha256|1234|64 hexadecimal digits"
  "--dll|$mod_archive|is not a Windows DLL"
  "--dll|$work/missing.dll|cannot read the player's DLL"
  "--dll|$dll|--symbols|$source/README.md|cannot read $source/README.md"
  "--dll|$dll|--symbols|$work/none|no symbols at"
  "--unchecked|--symbols|$work/releases|takes one symbols archive"
  "--frobnicate|unknown option"
)
for case in "${errors[@]}"; do
  IFS='|' read -r -a arguments <<<"${case%|*}"
  says=${case##*|}
  run "${arguments[@]}"
  expect_status "${arguments[*]}" 2
  [[ $err == *"$says"* ]] || fail "${arguments[*]}: says '$err', not '$says'"
done

((failures == 0)) || exit 1
echo "symbolize: every case holds"
