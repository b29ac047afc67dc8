#!/usr/bin/env bash
# scripts/bench.sh given a folder that is not its to build in: it stops at once, says why, and
# leaves every file of that folder as it was (a results folder of one's own above all). In a bench
# build, a results folder it did not make stays as it is and the run writes beside it; one an
# earlier run made is replaced.
#   tests/bench_folder_test.sh BENCH_SH SOURCE_FOLDER WORK_FOLDER
set -uo pipefail
bench=$1 source=$(realpath "$2") work=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Folders with a blank and non-ASCII letters, as a maintainer's may have.
work="$work/Zoë's measurements (old)"
rm -rf "$work"
mkdir -p "$work"

# prepare KIND FOLDER: a folder bench.sh must leave alone; each holds a results folder of its own.
prepare() {
  local kind=$1 folder=$2
  mkdir -p "$folder/results"
  echo "the numbers of last spring" >"$folder/results/mine.txt"
  case $kind in
    own) echo "notes" >"$folder/notes.txt" ;;
    other-preset | other-source)
      local home=$source benchmarks=OFF
      [[ $kind == other-source ]] && home="$work/another project" benchmarks=ON
      printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nHOLVANE_BENCHMARKS:BOOL=%s\n' "$home" "$benchmarks" \
        >"$folder/CMakeCache.txt"
      ;;
  esac
}
# What a folder holds: each entry's path, size, time and contents.
state() {
  find "$1" -printf '%P %s %T@\n' -type f -exec sha256sum {} + 2>/dev/null | sort
}

cases=(  # kind of folder | the argument (relative to the work folder) | what bench.sh says
  "own|my folder|holds files and is no build folder"
  "other-preset|build/linux|is a build of another preset"
  "other-source|build/bench|is a build of $work/another project, not of $source"
  "none|notes.txt|is not a folder"
  "none|--frobnicate|unknown option --frobnicate"
)
for case in "${cases[@]}"; do
  IFS='|' read -r kind argument says <<<"$case"
  rm -rf "${work:?}"/*
  if [[ $kind == none ]]; then
    echo "notes" >"$work/notes.txt"
  else
    prepare "$kind" "$work/$argument"
  fi
  before=$(state "$work")
  err=$(cd "$work" && "$bench" "$argument" 2>&1 >/dev/null)
  status=$?
  [[ $status == 2 ]] || fail "$argument ($kind): exit status $status, not 2: $err"
  [[ $err == *"$says"* ]] || fail "$argument ($kind): says '$err', not '$says'"
  [[ $(state "$work") == "$before" ]] || fail "$argument ($kind): the folder changed"
done

# ---- The results folder of a bench build -------------------------------------------------------
# bench.sh copied into a project of its own, whose setup, build, benchmark, valgrind and table are
# stand-ins that write what the real ones would, so that a run gets past the build folder's check
# in a moment.
project="$work/project (copy)"
rm -rf "${work:?}"/*
mkdir -p "$project/scripts" "$work/tools"
cp "$bench" "$project/scripts/bench.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$project/scripts/setup.sh"
cat >"$project/scripts/build.sh" <<'EOF_BUILD'
#!/usr/bin/env bash
[[ $1 == --dir ]] || exit 1
mkdir -p "$2/bin"
printf '%s\n' '#!/usr/bin/env bash' \
  'for a; do [[ $a == --benchmark_out=* ]] && echo "{}" >"${a#*=}"; done; exit 0' >"$2/bin/holvane-bench"
chmod +x "$2/bin/holvane-bench"
EOF_BUILD
cat >"$work/tools/valgrind" <<'EOF_VALGRIND'
#!/usr/bin/env bash
for a; do [[ $a == --callgrind-out-file=* ]] && echo "events: Ir" >"${a#*=}.4242"; done
exit 0
EOF_VALGRIND
echo 'print("the table")' >"$project/scripts/bench_table.py"
chmod +x "$project/scripts/"*.sh "$work/tools/valgrind"
build="$project/build/bench"
this_run=".made-by-bench.sh benchmark.log callgrind.log callgrind.out.4242 times.json"

results=(  # what results/ is | kept: whether it stays as it is (and the run writes beside it)
  "marked|no"
  "an earlier run's, unmarked|no"
  "empty|no"
  "times.json.before-fix|yes"
  "callgrind.out.1-old|yes"
  "notes of one's own|yes"
  "a folder inside|yes"
  "a link to a folder|yes"
  "a file|yes"
)
for case in "${results[@]}"; do
  IFS='|' read -r what kept <<<"$case"
  rm -rf "$build" "$work/linked"
  mkdir -p "$build/results"
  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nHOLVANE_BENCHMARKS:BOOL=ON\n' "$project" >"$build/CMakeCache.txt"
  r=$build/results
  case $what in
    marked) echo "an old run" >"$r/.made-by-bench.sh"; echo "old" >"$r/times.json" ;;
    "an earlier run's, unmarked")
      for name in benchmark.log times.json callgrind.log callgrind.out callgrind.out.17; do
        echo "old" >"$r/$name"
      done ;;
    empty) ;;
    "notes of one's own") echo "mine" >"$r/notes.txt"; echo "old" >"$r/times.json" ;;
    "a folder inside") mkdir "$r/times.json" ;;
    "a link to a folder")
      rmdir "$r"
      mkdir "$work/linked"
      echo "an old run" >"$work/linked/.made-by-bench.sh"
      ln -s "$work/linked" "$r" ;;
    "a file") rmdir "$r"; echo "mine" >"$r" ;;
    *) echo "old" >"$r/$what" ;;
  esac
  before=$(state "$build/results/"; [[ -d $work/linked ]] && state "$work/linked")
  err=$(PATH="$work/tools:$PATH" "$project/scripts/bench.sh" "$build" 2>&1 >/dev/null)
  status=$?
  [[ $status == 0 ]] || { fail "results $what: exit status $status: $err"; continue; }
  fresh=$(find "$build" -maxdepth 1 -name 'results-??????' | paste -sd ' ')
  if [[ $kept == yes ]]; then
    after=$(state "$build/results/"; [[ -d $work/linked ]] && state "$work/linked")
    [[ $after == "$before" ]] || fail "results $what: it changed"
    [[ $err == *"$build/results is not one this command made"*"writes into $fresh"* && -n $fresh &&
      -f $fresh/times.json && -f $fresh/.made-by-bench.sh ]] ||
      fail "results $what: the run beside it ('$fresh'): $err"
  else
    # This run's files alone, the old run's gone.
    [[ -z $fresh && $(cat "$r/times.json") == "{}" &&
      $(ls -A "$r" | LC_ALL=C sort | paste -sd ' ') == "$this_run" ]] ||
      fail "results $what: not replaced by this run's ('$fresh'): $(ls -A "$r" | paste -sd ' ')"
  fi
done

((failures == 0)) || exit 1
echo "bench folder: every case holds"
