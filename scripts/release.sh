#!/usr/bin/env bash
# Builds the release of this checkout into dist/: the mod archive, the settings check's archive,
# the symbols archive, and SHA256SUMS (sha256sum's format; `sha256sum -c SHA256SUMS` in dist/
# checks them). The same commit gives the same bytes wherever, whenever and by whomever it is
# built, so anyone can rebuild a published release and compare its SHA256SUMS.
#   scripts/release.sh
# It builds in build/release, a folder of its own (the release preset: no tests, warnings not
# errors). The archives' members carry the commit's time, or SOURCE_DATE_EPOCH's when it is set.
set -euo pipefail
cd -P "$(dirname "${BASH_SOURCE[0]}")/.."
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,8s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
  exit 0
elif (($#)); then
  echo "usage: scripts/release.sh (it takes no arguments; --help tells more)" >&2
  exit 2
fi
# The digits spelled out: a range such as 0-9 may take in other digits in some locales.
if [[ -n ${SOURCE_DATE_EPOCH+set} && ! $SOURCE_DATE_EPOCH =~ ^[0123456789]+$ ]]; then
  echo "SOURCE_DATE_EPOCH is '$SOURCE_DATE_EPOCH', not a number of seconds since 1970" >&2
  exit 2
fi
# CMake and ninja cannot build in a folder whose path holds one of these (see CMakeLists.txt).
for bad in '#' ';' '"' '\' '<' '>' '|' $'\n' $'\r' '${' '$ENV{' '$CACHE{'; do
  if [[ $PWD == *"$bad"* ]]; then
    case $bad in
      $'\n') bad="a line break" ;;
      $'\r') bad="a carriage return" ;;
      *) bad="'$bad'" ;;
    esac
    echo "the checkout's path holds $bad, which CMake and ninja cannot build in: move or" \
      "rename the folder ($PWD)" >&2
    exit 2
  fi
done
scripts/setup.sh release

if commit=$(git rev-parse HEAD 2>/dev/null); then
  if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    echo "warning: the checkout has uncommitted changes: this release is not the build of" \
      "commit $commit alone, and its build.txt says so" >&2
  fi
  echo "the release of commit $commit, into dist/" >&2
else
  echo "warning: not a git checkout: build.txt names no source commit, and the archives'" \
    "members carry the time of SOURCE_DATE_EPOCH or, without it, 1980-01-01" >&2
  echo "the release, into dist/" >&2
fi
scripts/build.sh release "the release archives" mod-archive

build=build/release
mapfile -t archives <"$build/packaging/archives.txt"
for archive in "${archives[@]}"; do
  [[ -f dist/$archive ]] || { echo "the build made no dist/$archive" >&2; exit 1; }
done
# Written beside and renamed, so that dist/ never holds a half-written SHA256SUMS.
(cd dist && sha256sum -- "${archives[@]}" >SHA256SUMS.partial && mv SHA256SUMS.partial SHA256SUMS)
echo "dist/SHA256SUMS:" >&2
cat dist/SHA256SUMS
