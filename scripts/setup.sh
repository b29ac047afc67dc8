#!/usr/bin/env bash
# Installs what the project needs on a Debian machine, if it is missing. Says on standard error
# what it installs; says nothing when everything is there.
#   scripts/setup.sh run    what building and running the simulated game needs
#   scripts/setup.sh bench  what the benchmarks need: Google Benchmark, valgrind, python3
#   scripts/setup.sh release  what scripts/release.sh needs: the Windows cross-compiler, python3, git
#   scripts/setup.sh test   everything: the Windows cross-compiler, Wine, test and analysis tools
set -euo pipefail
exec >&2  # standard output belongs to the command that called this one
profile=${1:-test}
packages=(cmake ninja-build g++ make)
case $profile in
  run) ;;
  bench) packages+=(libbenchmark-dev valgrind python3) ;;
  release) packages+=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 python3 git) ;;
  test)
    packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev
               g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 wine64-preloader
               clang libclang-rt-dev valgrind zip unzip python3 git)
    ;;
  *)
    echo "setup.sh: unknown profile '$profile' (run, bench, release or test)"
    exit 2
    ;;
esac
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
((${#missing[@]})) || exit 0

sudo=()
if [[ $(id -u) != 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "setup.sh: these packages are missing and installing them needs root: ${missing[*]}"
    echo "  as root: apt-get install --no-install-recommends ${missing[*]}"
    exit 1
  fi
  sudo=(sudo)
fi
echo "installing with apt-get: ${missing[*]}"
echo "(on a fresh machine this takes a few minutes)"
log=$(mktemp -t holvane-setup.XXXXXX)
trap 'rm -f "$log"' EXIT
step() {  # what, command...
  local what=$1
  shift
  echo "  $what..."
  if ! "$@" >"$log" 2>&1; then
    echo "setup.sh: $what failed:"
    cat "$log"
    exit 1
  fi
}
step "reading the package lists" "${sudo[@]}" apt-get update
step "installing ${#missing[@]} package(s)" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
echo "installed."
