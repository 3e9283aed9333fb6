#!/usr/bin/env bash
# kestovar_flow_dock.sh EXE STATE_DIR OUT_DIR: with the main window open on the no-disk
# page, the emulated JM352 dock is plugged in through the control file with the sample
# disk in bay A and a blank larger disk in bay B: the disk-to-disk page shows both blocks,
# the destination's row longer than the source's, and the tray's state icon changes.
# Unplugging the dock takes the page back to no disk, the system disk "PC" as its source.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
kv_work flow-dock
work=$KV_WORK
mkdir -p "$out"
kv_dock "$work" --unplugged
kv_start "$exe" "$work"
tray=$(gui_window "Wine System Tray")
sleep 1
kv_shot "$tray" "$work/tray-idle.png"
kv_tray_double_click
main=$(kv_main_window)

kv_control "$work" "plug dock"
kv_wait_log "$work" "plug B: "
# The program reads both disks' tables (the log counts what passed through the computer).
kv_wait_log "$work" "bay B through the computer: "
shown=
for _ in $(seq 50); do
  kv_shot "$main" "$work/page.png"
  if python3 "$GUI_DIR/check_shot.py" "$work/page.png" --ink 200,237,470,50,0.2 --ink 200,383,520,50,0.1 >/dev/null 2>&1; then
    shown=1; break
  fi
  sleep 0.2
done
[ -n "$shown" ] || gui_fail "the disk-to-disk page did not show both disks"
cp "$work/page.png" "$out/disk-to-disk.png"
# Source block (80 MiB) and destination block (96 MiB) on one scale: the source's row ends
# where the destination's still has cells; the Start button is drawn.
gui_check "$out/disk-to-disk.png" --size 761x583 --ink 200,237,470,50,0.2 --ink 200,383,520,50,0.1 \
  --blank 690,240,40,50 --ink 690,385,40,50,0.05 --ink 645,530,95,20
kv_shot "$tray" "$out/tray-dock.png"
different=$(compare -metric AE "$work/tray-idle.png" "$out/tray-dock.png" null: 2>&1 || true)
[ "${different%% *}" -gt 20 ] 2>/dev/null || gui_fail "the tray's state icon did not change with the dock ($different pixels)"

kv_control "$work" "unplug dock"
kv_wait_log "$work" "unplug dock"
gone=
for _ in $(seq 50); do
  kv_shot "$main" "$work/page.png"
  python3 "$GUI_DIR/check_shot.py" "$work/page.png" --ink 200,185,100,30,0.1 --blank 200,320,540,180 >/dev/null 2>&1 &&
    { gone=1; break; }
  sleep 0.2
done
[ -n "$gone" ] || gui_fail "the page still shows disks after the dock was unplugged"
kv_tray_menu exit
gui_finish 0
echo "the dock plugged in shows both blocks; unplugged, the no-disk page again"
