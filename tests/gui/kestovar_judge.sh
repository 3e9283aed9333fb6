#!/usr/bin/env bash
# kestovar_judge.sh SOURCE.img DESTINATION.img PARTS DOCK.log: judges a clone the program
# made on the emulated dock with the system's tools: the same partition table (sfdisk -d),
# fsck.fat -n and ntfsfix -n clean on the rebuilt volumes, the same file trees and
# contents (mtools, The Sleuth Kit), every other partition equal byte for byte, and the
# dock's log showing partition data copied by the chip inside the dock. Prints what each
# check saw; exits 1 when one fails.
set -u
source=$1 destination=$2 parts=$3 log=$4
PATH=$PATH:/usr/sbin:/sbin
export MTOOLS_SKIP_CHECK=1
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-judge.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }

entries() { sfdisk -d "$1" | sed -n 's/^.*img[0-9]* : //p'; }
if [ "$(entries "$source")" = "$(entries "$destination")" ] && [ -n "$(entries "$source")" ]; then
  echo "partition table: the source's $(entries "$source" | wc -l) entries, unchanged"
else
  fail "the destination's partition table differs from the source's"
  diff <(entries "$source") <(entries "$destination")
fi

while read -r number start size kind; do
  dd if="$source" of="$work/s.part" bs=512 skip="$start" count="$size" status=none
  dd if="$destination" of="$work/d.part" bs=512 skip="$start" count="$size" status=none
  case $kind in
    fat*)
      report=$(fsck.fat -n "$work/d.part" 2>&1) || fail "fsck.fat -n on partition $number: $report"
      echo "partition $number ($kind): fsck.fat -n: $(printf '%s\n' "$report" | tail -n 1)"
      tree=fat ;;
    ntfs)
      report=$(ntfsfix -n "$work/d.part" 2>&1) || fail "ntfsfix -n on partition $number: $report"
      echo "partition $number (ntfs): ntfsfix -n: $(printf '%s\n' "$report" | tail -n 1)"
      tree=ntfs ;;
    *)
      if cmp -s "$work/s.part" "$work/d.part"; then
        echo "partition $number ($kind): equal to the source's byte for byte"
      else
        fail "partition $number ($kind) differs from the source's in $(cmp -l "$work/s.part" "$work/d.part" | wc -l) bytes"
      fi
      continue ;;
  esac
  bash "$fixtures/list_tree.sh" "$work/s.part" "$tree" >"$work/s.tree"
  bash "$fixtures/list_tree.sh" "$work/d.part" "$tree" >"$work/d.tree"
  if [ -s "$work/s.tree" ] && cmp -s "$work/s.tree" "$work/d.tree"; then
    echo "partition $number ($kind): the source's $(wc -l <"$work/d.tree") files and folders, same contents"
  else
    fail "partition $number ($kind): the files differ from the source's"
    diff "$work/s.tree" "$work/d.tree" | head -n 20
  fi
done <"$parts"

copies=$(grep -c '^copy in the dock: ' "$log" || true)
sectors=$(awk '/^copy in the dock: / {s += $(NF - 1)} END {print s + 0}' "$log")
if [ "$copies" -gt 0 ] && [ "$sectors" -gt 0 ]; then
  echo "dock log: $copies copies inside the dock, $sectors sectors that never passed through the computer"
else
  fail "the dock's log shows no partition data copied inside the dock"
fi
[ "$failed" -eq 0 ] && echo "the clone is judged sound by the system's tools"
exit $((failed > 0))
