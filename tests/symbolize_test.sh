#!/usr/bin/env bash
# scripts/symbolize.py on the packed archives: offsets a few bytes into known functions name that
# function and a line inside it; every way a crash log writes a frame, and malformed ones; the
# symbols of another build refused; the archive of the player's build found among others, by what
# it holds; names that look like options or offsets; an archive's text never reaching the terminal
# as it is.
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
cp "$mod_archive" "$work/releases/2.5/Holvane-2.5.zip"  # a release folder holds both
unzip -q "$symbols" Holvane.dll.debug -d "$work"

# The interpreter python3 names, found once: where python3 is a version manager's stand-in, a
# script, each run below would start that too. The program itself, as a maintainer runs it:
python=$(python3 -c 'import sys; print(sys.executable)')
"$symbolize" --help >"$work/help" 2>&1 && grep -q '^usage: scripts/symbolize.py ' "$work/help" ||
  fail "$symbolize --help: $(cat "$work/help")"

# run ARGS...: the command's standard output, error and exit status in $out, $err, $status; it
# runs in the folder $in. Nothing it prints holds a control character but the line ends.
in=$work
run() {
  out=$(cd "$in" && "$python" "$symbolize" "$@" 2>"$work/stderr")
  status=$?
  err=$(cat "$work/stderr")
  if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]\|\xc2[\x80-\x9f]' <<<"$out$err"; then
    fail "$*: prints control characters: $(LC_ALL=C cat -v <<<"$out$err")"
  fi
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
# A file-local function (an anonymous namespace): its symbol is a local one.
find_setting=$(offset_of "timing::(anonymous namespace)::FindRelaxedWaitTimeByHostString()")
cases=(
  "$load|0|SFSEPlugin_Load|SFSEPlugin/Main.cpp|bool SFSEPlugin_Load("
  "$load|5|SFSEPlugin_Load|SFSEPlugin/Main.cpp|bool SFSEPlugin_Load("
  "$load|0x20|SFSEPlugin_Load|SFSEPlugin/Main.cpp|bool SFSEPlugin_Load("
  "$patch|5|timing::PatchVar(bool, bool)|SFSEPlugin/timing/PatchVar.cpp|std::int32_t PatchVar("
  "$patch|0x30|timing::PatchVar(bool, bool)|SFSEPlugin/timing/PatchVar.cpp|std::int32_t PatchVar("
  "$find_setting|5|timing::(anonymous namespace)::FindRelaxedWaitTimeByHostString()|SFSEPlugin/timing/PatchVar.cpp|host::GameSetting* FindRelaxedWaitTimeByHostString("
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
  "it crashed at Holvane.dll+0x$x.|$x"
  "[Holvane.dll+0x$x], (Holvane.dll+$Y); \"Holvane.dll+$y\"|$x $y $y"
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
out=$("$python" "$symbolize" --symbols "$symbols" --dll "$dll" <<<"$block" 2>"$work/stderr")
[[ $out == "$one_by_one" ]] || fail "the pasted block gives: $out"
printf '%s' "$block" >"$work/crash log.txt"
run --symbols "$symbols" --dll "$dll" "$work/crash log.txt"
[[ $out == "$one_by_one" ]] || fail "the crash log file gives: $out"

# The same crash log as Notepad saves it, beginning with a bare offset (right after the BOM).
run --symbols "$symbols" --dll "$dll" "Holvane.dll+0x$y" "Holvane.dll+0x$x" "Holvane.dll+0x$y" \
  "Holvane.dll+0x$x" "Holvane.dll+0x$y"
one_by_one=$out
encodings=(  # as Notepad names it | the bytes before the text | the text's encoding
  "UTF-8|\xef\xbb\xbf|UTF-8"
  "Unicode|\xff\xfe|UTF-16LE"
)
for case in "${encodings[@]}"; do
  IFS='|' read -r name bom encoding <<<"$case"
  { printf '%b' "$bom"; printf '%s' "$Y"$'\r\n'"$block" | iconv -f UTF-8 -t "$encoding"; } >"$work/saved.txt"
  run --symbols "$symbols" --dll "$dll" "$work/saved.txt"
  [[ $status == 0 && $out == "$one_by_one" ]] || fail "a crash log saved as $name: $status $out $err"
  run --symbols "$symbols" --dll "$dll" <"$work/saved.txt"
  [[ $status == 0 && $out == "$one_by_one" ]] || fail "$name on standard input: $status $out $err"
done

# What an argument is: a file when one has that name, but bare offsets stay offsets; a name
# after -- is never an option.
mkdir -p "$work/cwd"
for name in "$x" "-crash.log" "crash log.txt"; do
  echo "Holvane.dll+0x$y" >"$work/cwd/$name"
done
arguments=(  # arguments (| between) | the frames found | what standard error says
  "$x|$x|$x is read as an offset; for the file of that name give ./$x"
  "./$x|$y|"
  "crash log.txt|Holvane.dll+0x$x|$y $x|"
  "--|-crash.log|$x|$y $x|"
)
in=$work/cwd
for case in "${arguments[@]}"; do
  says=${case##*|} rest=${case%|*}
  expected=${rest##*|}
  IFS='|' read -r -a arguments <<<"${rest%|*}"
  run --symbols "$symbols" --dll "$dll" "${arguments[@]}"
  found=$(grep -oE '^Holvane\.dll\+0x[0-9a-f]+$' <<<"$out" | sed 's/^Holvane.dll+0x//' | paste -sd ' ')
  [[ $status == 0 && $found == "$expected" ]] ||
    fail "${arguments[*]}: frames '$found', not '$expected' (exit $status, $err)"
  [[ $err == *"$says"* ]] || fail "${arguments[*]}: says '$err', not '$says'"
done
in=$work

# ---- Which build: the player's DLL or its checksum against the symbols' -----------------------
cp "$dll" "$work/other.dll"  # another build: one byte of SFSEPlugin_Load differs
read -r text_start text_at < <(x86_64-w64-mingw32-objdump -h "$dll" | awk '$2 == ".text" {print $4, $6}')
at=$((load - (16#$text_start - base) + 16#$text_at))
printf '\xcc' | dd of="$work/other.dll" bs=1 seek=$at conv=notrunc status=none
cmp -s "$dll" "$work/other.dll" && fail "the other build is the same DLL"
other_sha=$(sha256sum "$work/other.dll" | cut -c1-64)
sha=$(sha256sum "$dll" | cut -c1-64)
spaced=$(sed -E 's/(..)/\1 /g' <<<"${sha^^}")  # as certutil prints it

# Archives as a maintainer's folders hold them: a second download renamed by the browser beside
# the mod archive and a file that is no zip; names that unzip and find would take for options; one
# unpacked below a folder.
mkdir -p "$work/downloads" "$work/odd names/-x" "$work/unpacked releases/2.5"
ln -s releases "$work/releases on another disk"  # a folder of releases linked from elsewhere
cp "$symbols" "$work/downloads/Holvane-2.5-symbols (1).zip"
cp "$mod_archive" "$work/downloads/Holvane-2.5.zip"
echo "not a zip" >"$work/downloads/notes.zip"
cp "$symbols" "$work/odd names/-x.zip"
cp "$symbols" "$work/odd names/-x/Holvane-2.5-symbols.zip"
unzip -q "$symbols" -d "$work/unpacked releases/2.5"

accepted=(  # the player's build | symbols | the archive taken | the folder it runs in
  "--dll|$dll|$symbols|$symbols|$work"
  "--sha256|${sha^^}|$symbols|$symbols|$work"
  "--sha256|$spaced|$symbols|$symbols|$work"
  "--dll|$dll|$work/releases|$symbols|$work"
  "--dll|$dll|$work/releases on another disk|$work/releases on another disk/2.5/Holvane-2.5-symbols.zip|$work"
  "--dll|$dll|$work/downloads|$work/downloads/Holvane-2.5-symbols (1).zip|$work"
  "--dll|$dll|-x.zip|./-x.zip|$work/odd names"
  "--dll|$dll|-x|./-x/Holvane-2.5-symbols.zip|$work/odd names"
  "--dll|$dll|$work/unpacked releases|$work/unpacked releases/2.5|$work"
)
for case in "${accepted[@]}"; do
  IFS='|' read -r option value where taken in <<<"$case"
  run --symbols "$where" "$option" "$value" "Holvane.dll+0x$x"
  expect_status "$option $value with $where" 0
  [[ $out == "symbols: $taken (Holvane "* ]] || fail "$option $value with $where: the symbols taken: $out"
done
in=$work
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
  "--dll|$work/other.dll|$work/downloads|none of the 1 symbols archives"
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
unnamed=(  # frame | what is said | the frame as shown, where not as given
  "Holvane.dll+0x7fffff|outside Holvane.dll: its image is 0x"
  "Holvane.dll+0x$rdata|not code: the offset lies in .rdata"
  "Holvane.dll+0x10|not code: the offset lies in no section"
  "Holvane.dll+0xZZZ|malformed: \"0xZZZ\" is not a hexadecimal offset"
  "Holvane.dll+0x|malformed: \"0x\" is not a hexadecimal offset"
  "Holvane.dll+0x-5|malformed: \"0x-5\" is not a hexadecimal offset"
  "Holvane.dll+ (SFSEPlugin_Load)|malformed: no offset follows Holvane.dll+|Holvane.dll+"
  "holvane.DLL+0x"$'\e]0;pwned\a'"|malformed: \"0x?\" is not a hexadecimal offset|Holvane.dll+0x?"
)
for case in "${unnamed[@]}"; do
  IFS='|' read -r frame says shown <<<"$case"
  run --symbols "$symbols" --dll "$dll" "Holvane.dll+0x$x" "$frame"
  expect_status "$frame" 1
  [[ $out == *$'\n'"${shown:-$frame}"$'\n'"  $says"* ]] || fail "$frame: says '$out'"
  [[ $out == *"SFSEPlugin_Load+0x5 at "* ]] || fail "$frame: the good frame beside it is lost: $out"
  [[ $out != *$'\n'"Holvane.dll+0x0"$'\n'* ]] || fail "$frame: answered as +0x0: $out"
done

# An archive whose name, build.txt and function names hold escape sequences (a window title, a
# colour, a C1 control): each is shown with "?" for its control characters.
hostile="$work/hostile"$'\e[2J'
mkdir -p "$hostile"
unzip -q "$symbols" Holvane.dll.sha256 -d "$hostile"
printf 'Holvane 2.5\e]0;pwned\a\nsource commit \e[31mabc\xc2\x9b2J\n' >"$hostile/build.txt"
x86_64-w64-mingw32-objcopy --redefine-sym "SFSEPlugin_Load=SFSEPlugin_Load"$'\e]0;pwned\a' \
  "$work/Holvane.dll.debug" "$hostile/Holvane.dll.debug"
run --symbols "$hostile" --dll "$dll" "Holvane.dll+0x$x"
expect_status "the hostile archive" 0
[[ $out == "symbols: $work/hostile?[2J (Holvane 2.5?]0;pwned?, source commit ?[31mabc?2J)"$'\n'* ]] ||
  fail "the hostile archive is shown as: $(LC_ALL=C cat -v <<<"$out")"
[[ $out == *$'\n'"  SFSEPlugin_Load?]0;pwned?+0x5 at SFSEPlugin/Main.cpp:"* ]] ||
  fail "the hostile function name is shown as: $(LC_ALL=C cat -v <<<"$out")"

errors=(  # arguments (| between) | what is said
  "Holvane.dll+0x$x|which build crashed?"
  "--dll|$work/other.dll|--sha256|$sha|not both"
  "--sha256|1234|64 hexadecimal digits"
  "--dll|$mod_archive|is not a Windows DLL"
  "--dll|$work/missing.dll|cannot read the player's DLL"
  "--dll|$dll|--symbols|$source/README.md|cannot read $source/README.md"
  "--dll|$dll|--symbols|$work/none|no symbols at"
  "--dll|$dll|--symbols|$symbols|$work/missing crash.log|cannot read the crash log $work/missing crash.log: there is no such file"
  "--dll|$dll|--symbols|$symbols|Holvane.dll+0x$x|$work/cwd|$work/cwd is a folder, not a crash log"
  "--dll|$dll|--symbols|$symbols|$work/bad unicode.log|cannot read the crash log $work/bad unicode.log: iconv"
  "--unchecked|--symbols|$work/releases|takes one symbols archive"
  "--frobnicate|unknown option"
)
printf '\xff\xfeA' >"$work/bad unicode.log"  # UTF-16 cut in the middle of a letter
for case in "${errors[@]}"; do
  IFS='|' read -r -a arguments <<<"${case%|*}"
  says=${case##*|}
  run "${arguments[@]}"
  expect_status "${arguments[*]}" 2
  [[ $err == *"$says"* ]] || fail "${arguments[*]}: says '$err', not '$says'"
done

# ---- The example of "Reading a crash log", held to what it shows ------------------------------
# docs/maintainers/crash-log.md shows a command with three frames and what it prints. Each frame is
# the return address of a call in the function it names outermost: into the game for the first (a
# call whose frame names the same function innermost), into the frame above it for the others.
# That, and the functions and files printed, is what the example means, not its line numbers,
# which move with any edit above them. While the page's offsets are such calls, this build prints
# what the page shows but for the line numbers; once they are not, the test fails and prints the
# example this build gives.
page=$source/docs/maintainers/crash-log.md
example=$(grep -m1 -E '^scripts/symbolize\.py --symbols [^ ]+\.zip --dll [^ ]+ ' "$page")
shown=$(awk -v command="$example" '
  state == 0 && $0 == command { state = 1; next }
  state == 1 && $0 == "```" { state = 2; next }
  state == 2 && $0 == "```" { state = 3; next }
  state == 3 && $0 == "```" { exit }
  state == 3 { print }' "$page")
# The text with its line numbers and its commit masked.
masked() {
  sed -E -e 's/:[0-9]+$/:LINE/' -e '1s/source commit [^)]*/source commit COMMIT/' <<<"$1"
}
# The plugin's functions by address, and the calls in one of them: "RETURN TARGET" a call, in hex,
# TARGET "*" for a call through a register or memory.
functions=$(x86_64-w64-mingw32-nm -C -n "$work/Holvane.dll.debug" | awk '$2 == "T" || $2 == "t"')
start_of() {  # function
  awk -v name="$1" '{ line = $0; sub(/^[^ ]+ [^ ]+ /, "", line) } line == name { print $1; exit }' \
    <<<"$functions"
}
calls_in() {  # start of the function, in hex
  local start=$1 end
  end=$(awk -v start="$start" '$1 > start { print $1; exit }' <<<"$functions")  # as wide, as text
  x86_64-w64-mingw32-objdump -d --no-show-raw-insn --start-address="0x$start" \
    --stop-address="0x$end" "$work/Holvane.dll.debug" | awk '
    /^ *[0-9a-f]+:\t/ {
      address = $1
      sub(/:$/, "", address)
      if (target != "") print address, target
      target = ""
      if ($2 == "call") target = $3 ~ /^\*/ ? "*" : $3
    }'
}
if [[ -z $example || -z $shown ]]; then
  fail "$page: no example of scripts/symbolize.py --symbols ARCHIVE --dll DLL with its output"
else
  read -r -a words <<<"${example//\'/}"
  in=$work/page-example
  mkdir -p "$in"
  for ((i = 1; i < ${#words[@]}; i++)); do
    case ${words[i]} in
      --symbols) cp "$symbols_archive" "$in/${words[i + 1]}" ;;
      --dll) cp "$dll" "$in/${words[i + 1]}" ;;
    esac
  done
  options=()
  frames=()
  for word in "${words[@]:1}"; do
    if [[ $word == Holvane.dll+0x* ]]; then frames+=("${word#Holvane.dll+}"); else options+=("$word"); fi
  done
  # Each frame's outermost function (the line with +0x) and innermost one (its first line).
  mapfile -t outer < <(awk '/^Holvane\.dll\+/ { if (n) print last; n = 0; next }
    /^  / { last = substr($0, 3); sub(/\+0x[0-9a-f]+ at .*$/, "", last); n++ } END { if (n) print last }' <<<"$shown")
  mapfile -t inner < <(awk '/^Holvane\.dll\+/ { getline line; line = substr(line, 3)
    sub(/ \(inlined\) at .*$/, "", line); sub(/\+0x[0-9a-f]+ at .*$/, "", line); print line }' <<<"$shown")
  chosen=()
  why=""
  for ((k = 0; k < ${#frames[@]}; k++)); do
    start=$(start_of "${outer[k]}")
    if [[ -z $start ]]; then
      why+=" this build has no function ${outer[k]};"
      chosen+=("${frames[k]}")
      continue
    fi
    callee=""
    ((k > 0)) && callee=$(start_of "${outer[k - 1]}")
    candidates=()
    while read -r return target; do
      offset=$(printf '0x%x' $((16#$return - base)))
      if ((k == 0)); then
        [[ $target == "*" ]] || continue
        run "${options[@]}" "Holvane.dll+$offset"
        innermost=$(sed -n 3p <<<"$out")
        innermost=${innermost#  }
        innermost=${innermost%% (inlined) at *}
        [[ $innermost == "${inner[0]}" ]] && candidates+=("$offset")
      elif [[ $target != "*" && -n $callee ]] && ((16#$target == 16#$callee)); then
        candidates+=("$offset")
      fi
    done < <(calls_in "$start")
    if [[ " ${candidates[*]} " == *" ${frames[k]} "* ]]; then
      chosen+=("${frames[k]}")
    elif ((${#candidates[@]})); then
      chosen+=("${candidates[0]}")
      why+=" ${frames[k]} is no longer the return address of that call in ${outer[k]};"
    else
      chosen+=("${frames[k]}")
      why+=" ${outer[k]} makes no such call any more (mend the example by hand);"
    fi
  done
  command="scripts/symbolize.py ${options[*]}$(printf " 'Holvane.dll+%s'" "${chosen[@]}")"
  run "${options[@]}" "${chosen[@]/#/Holvane.dll+}"
  expect_status "the page's example" 0
  if [[ -z $why && "$(masked "$out")" != "$(masked "$shown")" ]]; then
    why=" what this build prints for these frames differs from the page but for its line numbers;"
  fi
  if [[ -n $why ]]; then
    fail "$page: the example of \"Reading a crash log\" does not hold:${why%;}. With this build it reads:
$command

$out"
  fi
  in=$work
fi

((failures == 0)) || exit 1
echo "symbolize: every case holds"
