#!/usr/bin/env bash
# kestovar_flow_bad_sector.sh EXE STATE_DIR OUT_DIR: the sample source in bay A has one
# unreadable sector inside its ext4 partition, which is copied sector by sector. The
# clone runs to its end and says so with message 20056 (bad sectors on the destination
# disk), and the affected partition's cell is drawn in red.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-flow-bad.XXXXXX")
mkdir -p "$out"
kv_dock "$work"
bad=$(awk '$4 == "ext4" {print $2 + 100}' "$work/source.parts")
[ -n "$bad" ] || gui_fail "the sample has no ext4 partition"
# [bay B] ends the machine file; the line goes into [bay A] before it.
sed -i "s/^\[bay B\]/unreadable = $bad\n[bay B]/" "$work/m.machine"
kv_start "$exe" "$work"
kv_wait_log "$work" "bay B through the computer: "
kv_tray_double_click
main=$(kv_main_window)
kv_wait_disk_page "$main" "$work/page.png"
kv_click "$main" start
confirmation=$(kv_wait_window 290 170)
kv_click "$confirmation" confirm
# The end message: a box of the program other than the main window and the tray menu.
box=$(kv_wait_box 30 | cut -d" " -f1)
sleep 0.5
kv_shot "$box" "$out/bad-sector-message.png"
kv_shot "$main" "$out/bad-sector.png"
read -r _ _ bw bh < <(gui_geometry "$box")
# 20056 has two lines where "Clone complete !" has one: the box is taller than that one's.
[ "$bh" -gt 170 ] || gui_fail "the end message is the one-line box (${bw}x$bh), not 20056"
# Red cells: pixels strongly red in the two rows' band.
red=$(convert "$out/bad-sector.png" -crop 540x210+200+230 +repage -depth 8 rgb:- | python3 -c '
import sys
d = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(d), 3) if d[i] > 150 and d[i + 1] < 90 and d[i + 2] < 90))')
[ "$red" -gt 100 ] || gui_fail "no cell is drawn in red ($red red pixels)"
# The box is wider than the one-line one; its OK is its default button.
gui_key "$box" Return
kv_wait_gone "$box"
kv_tray_menu exit
gui_finish 0
rm -rf "$work"
echo "one unreadable sector: the bad-sector message and $red red pixels in the rows"
