#!/usr/bin/env bash
# kestovar_flow_tray.sh EXE STATE_DIR OUT_DIR: KestovarSim.exe started with no dock shows
# its loading form while it starts, then
# only its icon in Wine's system tray; a double click on the icon
# opens the main window on the no-disk page, whose source block is the system disk "PC"
# with no destination and no Start button; the icon menu's Show, Setup and About open
# their windows and Exit ends the program with exit code 0.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
kv_work flow-tray
work=$KV_WORK
mkdir -p "$out"
kv_dock "$work" --unplugged

# The loading form is up only while the start-up steps run: watched from the launch on,
# shot the moment it is seen.
(
  for _ in $(seq 300); do
    id=$(kv_windows | awk '$2 == 361 && $3 == 105 {print $1; exit}')
    if [ -n "$id" ]; then
      echo "$id" >"$work/loading.id"
      kv_shot "$id" "$work/loading.png" 2>/dev/null
      exit 0
    fi
    sleep 0.02
  done
) &
watcher=$!
kv_start "$exe" "$work"
wait "$watcher"
[ -s "$work/loading.id" ] || gui_fail "no loading form was seen at the start"
if [ -s "$work/loading.png" ] && python3 "$GUI_DIR/check_shot.py" "$work/loading.png" --size 361x105 --ink 0,0,361,105,0.05 >/dev/null; then
  cp "$work/loading.png" "$out/loading.png"
fi
kv_wait_log "$work" "machine: no dock"
kv_wait_log "$work" "system disk: "
# Hidden into the tray: the main form is not shown, the tray holds the icon.
sleep 1
[ -z "$(kv_windows | awk '$2 == 761')" ] || gui_fail "the main window is shown at the start"
tray=$(gui_window "Wine System Tray")
kv_shot "$tray" "$out/tray.png"
gui_check "$out/tray.png" --ink 4,24,16,16,0.2

kv_tray_double_click
main=$(kv_main_window)
sleep 1
kv_shot "$main" "$out/no-disk.png"
# The title strip and the picture band are drawn; the source block holds the system disk
# (its "PC" title and its row); it is offered as nothing else: no destination block, no
# Start button.
gui_check "$out/no-disk.png" --size 761x583 --ink 0,0,200,28 --ink 40,50,360,110 --ink 200,185,100,30,0.1 \
  --ink 200,237,470,50,0.1 --blank 200,320,540,180 --blank 645,530,95,20

kv_click "$main" minimise
kv_wait_gone "$main"
kv_tray_menu show
main=$(kv_main_window)

kv_tray_menu setup
settings=$(kv_wait_window 356 142)
kv_shot "$settings" "$out/settings.png"
gui_check "$out/settings.png" --ink 0,0,200,28 --ink 10,40,300,20
kv_click "$settings" close
kv_wait_gone "$settings"

kv_tray_menu about
about=$(kv_wait_window 419 227)
kv_shot "$about" "$out/about.png"
gui_check "$out/about.png" --ink 10,20,200,40
xdotool mousemove $(($(gui_geometry "$about" | cut -d' ' -f1) + 200)) $(($(gui_geometry "$about" | cut -d' ' -f2) + 120)) sleep 0.2 click 1
kv_wait_gone "$about"

kv_tray_menu exit
gui_finish 0
echo "tray icon, no-disk page, Show, Setup, About and Exit all seen"
