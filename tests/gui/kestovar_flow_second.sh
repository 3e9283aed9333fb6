#!/usr/bin/env bash
# kestovar_flow_second.sh EXE STATE_DIR OUT_DIR: KestovarSim.exe runs hidden in Wine's
# system tray; starting it a second time, as a person would from its shortcut, brings the
# first one's main window forward and the second process ends at once with exit code 0,
# without a window or tray icon of its own.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-flow-second.XXXXXX")
mkdir -p "$out"
kv_dock "$work" --unplugged
kv_start "$exe" "$work"
kv_wait_log "$work" "machine: no dock"
sleep 1
[ -z "$(kv_windows | awk '$2 == 761')" ] || gui_fail "the main window is shown at the start"
tray=$(gui_window "Wine System Tray")
kv_shot "$tray" "$work/tray-one.png"

# The second start: no machine file, as from the shortcut.
second_log=$(mktemp "${TMPDIR:-/tmp}/kv-gui.XXXXXX")
timeout 60 wine "$exe" </dev/null >"$second_log" 2>&1
status=$?
[ "$status" = 0 ] || { sed 's/^/  second: /' "$second_log"; gui_fail "the second start ended with $status, not 0"; }
main=$(kv_main_window)
sleep 1
kv_shot "$main" "$out/second-start.png"
gui_check "$out/second-start.png" --size 761x583 --ink 0,0,200,28 --ink 40,50,360,110
# Still one icon in the tray: the second process left nothing behind.
[ "$(kv_windows | awk '$2 == 761' | wc -l)" = 1 ] || gui_fail "more than one main window"
kv_shot "$tray" "$work/tray-after.png"
different=$(compare -metric AE "$work/tray-one.png" "$work/tray-after.png" null: 2>&1 || true)
[ "${different%% *}" -le 20 ] 2>/dev/null || gui_fail "the tray changed with the second start ($different pixels)"
# The first one still answers: minimise, and a third start brings it back again.
kv_click "$main" minimise
kv_wait_gone "$main"
timeout 60 wine "$exe" </dev/null >"$second_log" 2>&1 || gui_fail "the third start failed"
main=$(kv_main_window)
kv_tray_menu exit
gui_finish 0
rm -rf "$work" "$second_log"
echo "a second start brought the running program's window forward and ended with 0"
