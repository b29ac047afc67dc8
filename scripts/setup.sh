#!/usr/bin/env bash
# Installs what the project needs on a Debian machine, if it is missing.
#   scripts/setup.sh run    what building and running the simulated game needs
#   scripts/setup.sh bench  what the benchmarks need: Google Benchmark, valgrind, python3
#   scripts/setup.sh test   everything: the Windows cross-compiler, Wine, test and analysis tools
set -euo pipefail
profile=${1:-test}
packages=(cmake ninja-build g++ make)
if [[ $profile == bench ]]; then
  packages+=(libbenchmark-dev valgrind python3)
elif [[ $profile != run ]]; then
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev
             g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64
             clang libclang-rt-dev valgrind zip unzip python3)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) == 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
