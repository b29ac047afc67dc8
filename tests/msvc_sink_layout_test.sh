#!/usr/bin/env bash
# The game is built with MSVC and calls a sink's handler through slot 1 of its table, slot 0
# being the destructor. A maintainer may build the plugin with MSVC: compile the sink classes for
# MSVC's ABI with clang and read the table layout clang prints. Each sink must be one pointer
# (8 bytes), with the destructor stand-in at index 0 and ProcessEvent at index 1.
#   msvc_sink_layout_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
here=$source_dir/tests/msvc_layout
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v clang++ >/dev/null || fail "clang++ is missing (scripts/setup.sh test installs it)"

dump=$(clang++ --target=x86_64-pc-windows-msvc -std=c++20 -ffreestanding -nostdinc++ \
  -isystem "$here/include" -I "$source_dir" -c "$here/sinks.cpp" -o /dev/null \
  -Xclang -fdump-vtable-layouts -Xclang -fdump-record-layouts 2>&1) ||
  fail "the sink headers do not compile for MSVC's ABI:"$'\n'"$dump"

# The line after a heading of the dump.
after() { grep -A1 -F -- "$1" <<<"$dump" | sed -n 2p; }

base=$(after "VFTable indices for 'BSTEventDetail::SinkBase'")
echo "SinkBase: $base"
[[ $base =~ ^\ +0\ \|\ .*SinkBase::ScalarDeletingDestructor ]] ||
  fail "SinkBase's slot 0 is not the destructor stand-in"
for sink in FirstThirdPersonSwitchEventHolvaneClass PlayerSetWeaponStateEventHolvaneClass \
            SaveLoadEventHolvaneClass; do
  indices=$(grep -A3 -F -- "VFTable indices for 'timing::$sink'" <<<"$dump" | tail -n +2)
  echo "$sink: $indices"
  [[ $(grep -c '|' <<<"$indices") == 1 ]] || fail "$sink adds more than one slot of its own"
  [[ $indices =~ ^\ +1\ \|\ .*timing::$sink::ProcessEvent\( ]] ||
    fail "$sink's ProcessEvent is not at index 1"
  size=$(grep -A8 -E -- "^ +0 \| class timing::$sink\$" <<<"$dump" | grep -oE 'sizeof=[0-9]+' | head -n 1)
  echo "$sink: $size"
  [[ $size == sizeof=8 ]] || fail "$sink is not one pointer: $size"
done
echo "ok: under MSVC's ABI every sink is 8 bytes with ProcessEvent at index 1"
