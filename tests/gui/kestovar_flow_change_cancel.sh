#!/usr/bin/env bash
# kestovar_flow_change_cancel.sh EXE STATE_DIR OUT_DIR: on a bridge without the copy
# command (the program cannot tell its bays apart and offers Change) and slow disks,
# Change swaps the source and destination blocks and a second Change swaps them back.
# Then a clone is started and cancelled through the Cancel button and its question: the run ends without
# an outcome box and the disk-to-disk page returns. A cancelled run still writes the
# planned partition table, so the destination's table is the source's, and the source is
# unchanged.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
kv_work flow-change
work=$KV_WORK
mkdir -p "$out"
kv_dock "$work" --pause 25
sed -i 's/^chip = .*/chip = JM329/' "$work/m.machine"
# Without copies inside the dock the run would be over at once: slow disks, 20 ms a request.
sed -i 's/^\[bay B\]/transfer-pause = 20\n[bay B]/' "$work/m.machine"
echo "transfer-pause = 20" >>"$work/m.machine"
before=$(sha256sum <"$work/source.img")
kv_start "$exe" "$work"
kv_wait_log "$work" "bay B through the computer: "
kv_tray_double_click
main=$(kv_main_window)
kv_wait_disk_page "$main" "$work/page.png"
sleep 0.5
kv_shot "$main" "$work/unswapped.png"
# Change is drawn beside Start.
gui_check "$work/unswapped.png" --ink 528,530,95,20

# The source row (top) and the destination row (bottom), each 530 x 56 from x 200.
rows() { convert "$1" -crop 530x56+200+$2 +repage "$3"; }
differ() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'; }
rows "$work/unswapped.png" 237 "$work/src0.png"
rows "$work/unswapped.png" 383 "$work/dst0.png"
[ "$(differ "$work/src0.png" "$work/dst0.png")" -gt 1000 ] || gui_fail "the two rows look alike before Change"

kv_click "$main" change
swapped=
for _ in $(seq 30); do
  sleep 0.2
  kv_shot "$main" "$work/swapped.png"
  rows "$work/swapped.png" 237 "$work/src1.png"
  rows "$work/swapped.png" 383 "$work/dst1.png"
  # The rows change places: the new source row is drawn as the old destination row was.
  if [ "$(differ "$work/src1.png" "$work/dst0.png")" -lt 200 ] && [ "$(differ "$work/dst1.png" "$work/src0.png")" -lt 200 ]; then
    swapped=1; break
  fi
done
[ -n "$swapped" ] || gui_fail "Change did not swap the rows ($(differ "$work/src1.png" "$work/dst0.png") and $(differ "$work/dst1.png" "$work/src0.png") pixels differ)"
cp "$work/swapped.png" "$out/change-swapped.png"

kv_click "$main" change
back=
for _ in $(seq 30); do
  sleep 0.2
  kv_shot "$main" "$work/back.png"
  rows "$work/back.png" 237 "$work/src2.png"
  rows "$work/back.png" 383 "$work/dst2.png"
  if [ "$(differ "$work/src2.png" "$work/src0.png")" -lt 200 ] && [ "$(differ "$work/dst2.png" "$work/dst0.png")" -lt 200 ]; then
    back=1; break
  fi
done
[ -n "$back" ] || gui_fail "the second Change did not swap the rows back"
cp "$work/back.png" "$out/change-back.png"

kv_click "$main" start
confirmation=$(kv_wait_window 290 170)
kv_click "$confirmation" confirm
kv_wait_run_writes "$work"
sleep 1
kv_click "$main" cancel
read -r question qw qh < <(kv_wait_box 10)
sleep 0.3
kv_shot "$question" "$out/cancel-question.png"
kv_shot "$main" "$out/cancel-asked.png"
# The question is one line over two buttons, Yes and No, with a gap between them where
# an end message's single OK would sit: not the run's outcome box.
[ "$qh" -eq 170 ] && [ "$qw" -ge 290 ] || gui_fail "the box (${qw}x$qh) is not the one-line cancel question"
gui_check "$out/cancel-question.png" --ink $((qw - 245)),130,90,22 --ink $((qw - 125)),130,90,22 \
  --blank $((qw - 146)),128,12,26
kv_box_button "$question" first
kv_wait_gone "$question"
# A cancelled run shows no outcome box: the disk-to-disk page comes back with nothing over it.
kv_wait_disk_page "$main" "$work/page.png"
sleep 2
left=$(kv_box)
[ -z "$left" ] && kv_shot "$main" "$out/cancelled.png"
[ -z "$left" ] || { kv_shot "$main" "$work/box.png"; cp "$work/box.png" "/tmp/kv-cancel-box.png"; gui_fail "a box ($left) is shown after the cancelled run"; }
gui_check "$out/cancelled.png" --ink 200,237,470,50,0.2 --ink 645,530,95,20
kv_tray_menu exit
gui_finish 0

[ "$(sha256sum <"$work/source.img")" = "$before" ] || gui_fail "the source image changed"
source_table=$(kv_table "$work/source.img")
[ -n "$source_table" ] || gui_fail "sfdisk lists no entries of the source"
if [ "$(kv_table "$work/blank.img")" != "$source_table" ]; then
  diff <(echo "$source_table") <(kv_table "$work/blank.img")
  gui_fail "the cancelled run did not write the source's table to the destination"
fi
echo "Change swapped the rows and back; the cancelled run left the source's $(echo "$source_table" | wc -l) entries on the destination"
