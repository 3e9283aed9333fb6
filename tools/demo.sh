#!/usr/bin/env bash
# The main job on a built-in default: a generated source disk (MBR: FAT32 with files by
# mtools, ext4, exFAT and NTFS when their tools are present, otherwise raw data) with one
# unreadable sector is cloned by kestovar-clone onto a blank, larger image, and the
# result is shown by the system's own tools.
# Usage: tools/demo.sh [WORK_DIR]   (default build/demo)
set -eu
cd "$(dirname "$0")/.."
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

bash tests/fixtures/make_clone_disks.sh "$work" --ntfs
rm -f "$work/destination.img"
truncate -s 96M "$work/destination.img"
# Partition 2 is copied sector by sector, so its sector 2 (an ext4 superblock) is read.
bad=$(awk '$1 == 2 { print $2 + 2 }' "$work/parts.txt")
printf '# the demo source'"'"'s unreadable sector\n%s\n' "$bad" >"$work/faults.txt"

echo "=== kestovar-clone --yes --fault-map $work/faults.txt source.img destination.img"
status=0
"$clone" --yes --fault-map "$work/faults.txt" "$work/source.img" "$work/destination.img" || status=$?
echo "exit code $status (1: complete, with unreadable source sectors)"

echo; echo "=== sfdisk -d source.img"
sfdisk -d "$work/source.img" | grep -v '^device:'
echo; echo "=== sfdisk -d destination.img"
sfdisk -d "$work/destination.img" | grep -v '^device:'

extract() {  # image partition-number output
  local start size
  read -r start size < <(awk -v n="$2" '$1 == n { print $2, $3 }' "$work/parts.txt")
  dd if="$1" of="$3" bs=512 skip="$start" count="$size" status=none
}
extract "$work/destination.img" 1 "$work/cloned_fat.img"
echo; echo "=== fsck.fat -n (cloned FAT32 partition)"
fsck_status=0
fsck.fat -n "$work/cloned_fat.img" || fsck_status=$?
MTOOLS_SKIP_CHECK=1 mdir -i "$work/cloned_fat.img" -/ -b :: || true

# Partition 4, when mkntfs made it, is NTFS and rebuilt from its used data.
ntfs_part=
if [ "$(dd if="$work/source.img" bs=1 count=8 status=none \
        skip=$(( $(awk '$1 == 4 { print $2 }' "$work/parts.txt") * 512 + 3 )) 2>/dev/null)" = "NTFS    " ]; then
  ntfs_part=4
  extract "$work/destination.img" 4 "$work/cloned_ntfs.img"
  echo; echo "=== ntfsfix -n (cloned NTFS partition)"
  ntfsfix -n "$work/cloned_ntfs.img" || fsck_status=$?
fi

echo; echo "=== the partitions copied sector by sector"
for n in $(awk -v skip="$ntfs_part" '$1 != 1 && $1 != skip { print $1 }' "$work/parts.txt"); do
  extract "$work/source.img" "$n" "$work/s.part"
  extract "$work/destination.img" "$n" "$work/d.part"
  differing=$(cmp -l "$work/s.part" "$work/d.part" | wc -l || true)
  echo "partition $n: $differing bytes differ from the source"
done
rm -f "$work/s.part" "$work/d.part"
echo "(partition 2 differs in its unreadable sector $bad, which arrived as zeros)"
# The planted unreadable sector makes a complete clone answer 1.
[ "$status" -eq 1 ] && [ "$fsck_status" -eq 0 ]
