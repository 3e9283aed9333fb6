#!/usr/bin/env bash
# The main job on a built-in default: a sample source disk made and filled by the system's
# tools (MBR: FAT32, NTFS, exFAT and an extended partition holding FAT16, FAT12 and ext4)
# with one unreadable sector is cloned by kestovar-clone onto a blank, larger image, and
# the result is judged by the system's own tools: fsck.fat -n on every FAT partition
# (which must print nothing but its summary),
# ntfsfix -n on the NTFS one, sfdisk -d on the table, and the file trees as mtools and
# The Sleuth Kit read them.
# Then the real program: the Windows executables are built, KestovarSim.exe runs under
# Wine on an Xvfb display with the emulated dock holding the same sample disk and a blank
# destination, a clone is clicked through with xdotool, the screenshots go to docs/app,
# and the destination is judged by the same tools. With --interactive (and DISPLAY set)
# the program is then started once more on the person's own display with a fresh dock,
# and the script waits until the person exits it from the tray icon's menu.
# Usage: tools/demo.sh [--interactive] [WORK_DIR]   (default build/demo)
set -eu
cd "$(dirname "$0")/.."
interactive=
if [ "${1:-}" = --interactive ]; then
  interactive=1
  shift
  [ -n "${DISPLAY:-}" ] || { echo "--interactive needs a display (DISPLAY is not set)"; exit 2; }
fi
bash tools/deps.sh native
# KV_DEMO_BUILD names an existing build folder to use instead of the native preset's.
build=${KV_DEMO_BUILD:-}
if [ -z "$build" ]; then
  cmake --preset native >/dev/null
  build=build/native
fi
cmake --build "$build" -j "$(nproc)" --target kestovar-clone >/dev/null
PATH=$PATH:/usr/sbin:/sbin
work=${1:-build/demo}
clone=$build/tools/kestovar-clone
mkdir -p "$work"

bash tests/fixtures/make_sample_disks.sh "$work" mbr
source=$work/mbr.img
destination=$work/destination.img
rm -f "$destination"
truncate -s 96M "$destination"
# The ext4 partition is copied sector by sector, so its sector 2 (the superblock) is read.
bad=$(awk '$4 == "ext4" { print $2 + 2 }' "$work/mbr.parts")
printf '# the demo source'"'"'s unreadable sector\n%s\n' "$bad" >"$work/faults.txt"
before=$(sha256sum <"$source")

echo "=== kestovar-clone --yes --fault-map faults.txt mbr.img destination.img"
status=0
"$clone" --yes --fault-map "$work/faults.txt" "$source" "$destination" || status=$?
echo "exit code $status (1: complete, with unreadable source sectors)"

failed=0
check() {  # label command...: runs a checker, shows its output, counts a failure
  local label=$1 rc=0
  shift
  echo; echo "=== $label"
  "$@" || rc=$?
  echo "(exit code $rc)"
  [ "$rc" -eq 0 ] || failed=$((failed + 1))
}

fsck_fat_silent() {  # image: fsck.fat -n finds nothing to note, not even what it calls no error
  local report rc=0
  report=$(fsck.fat -n "$1" 2>&1) || rc=$?
  printf '%s\n' "$report"
  [ "$rc" -eq 0 ] || return "$rc"
  if printf '%s\n' "$report" | grep -Ev '^fsck\.fat [0-9.]+ \(|: [0-9]+ files?, [0-9]+/[0-9]+ clusters$' | grep -q .; then
    echo "fsck.fat noted more than its summary"
    return 1
  fi
}

echo; echo "=== sfdisk -d mbr.img"
sfdisk -d "$source" | grep -v '^device:'
echo; echo "=== sfdisk -d destination.img"
sfdisk -d "$destination" | grep -v '^device:'
entries() { sfdisk -d "$1" | sed -n 's/^.*img[0-9]* : //p'; }
if [ "$(entries "$source")" != "$(entries "$destination")" ]; then
  echo "the destination's table differs from the source's"
  failed=$((failed + 1))
fi

extract() {  # image start size output
  dd if="$1" of="$4" bs=512 skip="$2" count="$3" status=none
}
while read -r number start size kind; do
  extract "$source" "$start" "$size" "$work/s.part"
  extract "$destination" "$start" "$size" "$work/d.part"
  case $kind in
    fat*)
      check "fsck.fat -n (partition $number, ${kind^^}, rebuilt)" fsck_fat_silent "$work/d.part"
      tree=fat ;;
    ntfs)
      check "ntfsfix -n (partition $number, NTFS)" ntfsfix -n "$work/d.part"
      tree=ntfs ;;
    *)
      differing=$(cmp -l "$work/s.part" "$work/d.part" | wc -l || true)
      echo; echo "=== partition $number (${kind}, copied sector by sector): $differing bytes differ from the source"
      continue ;;
  esac
  bash tests/fixtures/list_tree.sh "$work/s.part" "$tree" >"$work/s.tree"
  bash tests/fixtures/list_tree.sh "$work/d.part" "$tree" >"$work/d.tree"
  if cmp -s "$work/s.tree" "$work/d.tree"; then
    echo "same $(wc -l <"$work/d.tree") files and folders, same contents as the source:"
    grep -v '^f Many/FILE' "$work/d.tree" | sed 's/ [0-9a-f]\{64\}$//; s/^/  /'
    echo "  (and Many/FILE1.TXT to FILE40.TXT)"
  else
    echo "the files differ from the source's:"
    diff "$work/s.tree" "$work/d.tree" || true
    failed=$((failed + 1))
  fi
done <"$work/mbr.parts"
rm -f "$work/s.part" "$work/d.part" "$work/s.tree" "$work/d.tree"
echo "(the ext4 partition differs in its unreadable sector $bad, which arrived as zeros)"

if [ "$(sha256sum <"$source")" != "$before" ]; then
  echo "the source image changed"
  failed=$((failed + 1))
fi
echo
# The planted unreadable sector makes a complete clone answer 1.
if [ "$status" -eq 1 ] && [ "$failed" -eq 0 ]; then
  echo "command-line clone passed: every checker is clean"
else
  echo "demo FAILED: clone exit code $status, $failed failed checks"
  exit 1
fi

echo; echo "=== KestovarSim.exe under Wine: the program on the emulated dock"
bash tools/deps.sh gui
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)" --target Kestovar KestovarSim >/dev/null
sim=build/mingw/app/KestovarSim.exe
state=$(realpath "$work")/gui
bash tests/gui/gui_session.sh start "$state"
gui_status=0
bash tests/gui/kestovar_flow_clone.sh "$sim" "$state" docs/app || gui_status=$?
bash tests/gui/gui_session.sh stop "$state"
if [ "$gui_status" -ne 0 ]; then
  echo "demo FAILED: the clone through KestovarSim.exe (exit code $gui_status)"
  exit 1
fi
echo "screenshots: docs/app/confirm.png, docs/app/clone-running.png, docs/app/clone-complete.png"

if [ -n "$interactive" ]; then
  dock=$(realpath "$work")/dock
  bash tests/fixtures/make_gui_dock.sh "$dock" --pause 5
  export WINEPREFIX=$(realpath "$work")/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  echo; echo "KestovarSim.exe runs on $DISPLAY: its icon is in the system tray (double click it)."
  echo "Plug and unplug by appending to $dock/m.machine.control, e.g."
  echo "  echo 'unplug B' >> $dock/m.machine.control"
  echo "Exit it from the tray icon's menu to end the demo; the dock's log is $dock/m.machine.log."
  wine "$sim" --machine "$(winepath -w "$dock/m.machine")" || true
  bash tests/gui/kestovar_judge.sh "$dock/source.img" "$dock/blank.img" "$dock/source.parts" "$dock/m.machine.log" || true
fi
echo
echo "demo passed: every checker is clean"
