#!/usr/bin/env bash
# kestovar_flow_close.sh EXE STATE_DIR OUT_DIR SEND_CLOSE_EXE: a clone is started on the
# emulated dock, and while it copies the program is told to end, once by Exit from the
# tray icon's menu and once by WM_CLOSE sent to its application window (as the
# uninstaller sends it): each time the program ends cleanly with exit code 0 and leaves
# no window behind. The chip takes 25 ms over each command, so the request arrives while
# the run is busy. Either way the request cancels the run, and a cancelled run still
# writes the planned partition table before it returns (the program closes only then):
# the destination's table is the source's afterwards, and the source is unchanged.
set -u
exe=$1 state=$2 out=$3 send_close=$4
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
mkdir -p "$out"
# The tray's Exit, asked again while the busy program has not yet opened its menu.
exit_from_tray() {
  local x y menu left top
  read -r x y < <(kv_tray_icon)
  for _ in $(seq 20); do
    xdotool mousemove "$x" "$y" click 3
    sleep 0.6
    menu=$(kv_windows | awk '$2 == 116 && $3 == 109 {print $1; exit}')
    [ -n "$menu" ] && break
  done
  [ -n "$menu" ] || gui_fail "the tray icon's menu did not open"
  read -r left top _ _ < <(gui_geometry "$menu")
  xdotool mousemove $((left + 40)) $((top + 97)) sleep 0.2 click 1
}

for how in exit close; do
  work=$(mktemp -d "${TMPDIR:-/tmp}/kv-flow-close.XXXXXX")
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
  kv_shot "$main" "$out/run-before-$how.png"
  # Still running when the request is made: the bar part-filled and no outcome box.
  [ "$(kv_bar_fill "$out/run-before-$how.png")" -lt 100 ] && [ -z "$(kv_box)" ] ||
    gui_fail "the run was over before $how could be asked"
  case $how in
    exit) exit_from_tray ;;
    close) wine "$send_close" </dev/null >/dev/null 2>&1 || gui_fail "no running program took the WM_CLOSE" ;;
  esac
  # The run returns at its next check of the cancel, then the program ends.
  for _ in $(seq 300); do kill -0 "$GUI_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$GUI_PID" 2>/dev/null; then
    import -window root "$work/stuck.png" && cp "$work/stuck.png" "/tmp/app18-stuck-$how.png"
  fi
  gui_finish 0
  [ -z "$(kv_windows)" ] || gui_fail "windows of the program are left after $how"
  [ "$(sha256sum <"$work/source.img")" = "$before" ] || gui_fail "the source image changed ($how)"
  [ -n "$(kv_table "$work/source.img")" ] || gui_fail "sfdisk lists no entries of the source"
  if [ "$(kv_table "$work/blank.img")" != "$(kv_table "$work/source.img")" ]; then
    diff <(kv_table "$work/source.img") <(kv_table "$work/blank.img")
    gui_fail "the run cancelled by $how did not leave the planned table on the destination"
  fi
  echo "$how during the run: exit code 0, no window left, the planned table on the destination"
  rm -rf "$work"
done
