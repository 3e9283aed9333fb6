#!/usr/bin/env bash
# kestovar_flow_unplug.sh EXE STATE_DIR OUT_DIR: while a clone runs, bay B's disk is pulled
# out (the control file's "unplug B"). The run ends with the write-error box, which names
# the disk on its second line, and the program keeps running: its window still answers.
# A failed write leaves the destination's table empty, so sfdisk finds no entries on it.
# Plugging the disk back ("plug B") brings the disk-to-disk page back.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
kv_work flow-unplug
work=$KV_WORK
mkdir -p "$out"
kv_dock "$work" --pause 25
before=$(sha256sum <"$work/source.img")
kv_start "$exe" "$work"
kv_wait_log "$work" "bay B through the computer: "
kv_tray_double_click
main=$(kv_main_window)
kv_wait_disk_page "$main" "$work/page.png"
kv_click "$main" start
confirmation=$(kv_wait_window 290 170)
kv_click "$confirmation" confirm
kv_wait_run_writes "$work"
sleep 1
kv_shot "$main" "$work/running.png"
[ "$(kv_bar_fill "$work/running.png")" -lt 100 ] || gui_fail "the run was over before bay B could be pulled"
kv_control "$work" "unplug B"
kv_wait_log "$work" "unplug B"
read -r box bw bh < <(kv_wait_box 60)
sleep 0.5
kv_shot "$box" "$out/unplug-write-error.png"
kv_shot "$main" "$out/unplug-during-run.png"
# "Write HD failed !" with the disk's line under it: taller than a one-line box.
[ "$bh" -gt 170 ] || gui_fail "the error box (${bw}x$bh) has one line: it does not name the disk"
# The error icon is drawn red at the box's left.
red=$(convert "$out/unplug-write-error.png" -crop 40x60+10+40 +repage -depth 8 rgb:- | python3 -c '
import sys
d = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(d), 3) if d[i] > 150 and d[i + 1] < 90 and d[i + 2] < 90))')
[ "$red" -gt 30 ] || gui_fail "the box shows no error icon ($red red pixels)"
kv_box_button "$box" only
kv_wait_gone "$box"
# Still running and answering: the main form is found again and drawn.
kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended after the write error"
main=$(kv_main_window 5)
kv_shot "$main" "$out/unplug-bay-empty.png"
# The system disk's row reaches across the block: on its own scale, not on the one of the
# run's plan that is no longer shown.
gui_check "$out/unplug-bay-empty.png" --size 761x583 --ink 600,237,140,83,0.3

kv_control "$work" "plug B"
kv_wait_log "$work" "plug B: "
kv_wait_disk_page "$main" "$work/page.png"
cp "$work/page.png" "$out/unplug-plugged-back.png"
gui_check "$out/unplug-plugged-back.png" --ink 200,383,520,50,0.1
kv_tray_menu exit
gui_finish 0

[ "$(sha256sum <"$work/source.img")" = "$before" ] || gui_fail "the source image changed"
[ -n "$(kv_table "$work/source.img")" ] || gui_fail "sfdisk lists no entries of the source"
table=$(kv_table "$work/blank.img")
[ -z "$table" ] || gui_fail "the failed run left a partition table on the destination: $table"
echo "bay B pulled during the run: the write-error box with the disk's line, the program still answers, the disk shown again once plugged back"
