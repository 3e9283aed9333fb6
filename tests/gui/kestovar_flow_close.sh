#!/usr/bin/env bash
# kestovar_flow_close.sh EXE STATE_DIR OUT_DIR SEND_CLOSE_EXE: a clone is started on the
# emulated dock, and while it copies the program is told to end, once by Exit from the
# tray icon's menu and once by WM_CLOSE sent to its application window (as the
# uninstaller sends it): each time the run is cancelled, the program ends cleanly with
# exit code 0, and the destination holds the planned partition table (the source's).
set -u
exe=$1 state=$2 out=$3 send_close=$4
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
mkdir -p "$out"
entries() { PATH=$PATH:/usr/sbin:/sbin sfdisk -d "$1" | sed -n 's/^.*img[0-9]* : //p'; }

for how in exit close; do
  work=$(mktemp -d "${TMPDIR:-/tmp}/kv-flow-close.XXXXXX")
  kv_dock "$work"
  # A bridge without the copy command: every sector passes through the computer, so the
  # run lasts long enough to be interrupted.
  sed -i 's/^chip = .*/chip = JM329/' "$work/m.machine"
  kv_start "$exe" "$work"
  kv_wait_log "$work" "bay B through the computer: "
  kv_tray_double_click
  main=$(kv_main_window)
  shown=
  for _ in $(seq 50); do
    kv_shot "$main" "$work/page.png"
    python3 "$GUI_DIR/check_shot.py" "$work/page.png" --ink 200,237,470,50,0.2 --ink 645,530,95,20 >/dev/null 2>&1 && { shown=1; break; }
    sleep 0.2
  done
  [ -n "$shown" ] || gui_fail "the disk-to-disk page did not show"
  kv_click "$main" start
  confirmation=$(kv_wait_window 290 170)
  kv_click "$confirmation" confirm
  # The run has begun once bay B takes data.
  begun=
  for _ in $(seq 300); do
    grep -qE "bay B through the computer: [0-9]+ bytes read, [1-9][0-9]* bytes written" \
      "$work/m.machine.log" 2>/dev/null && { begun=1; break; }
    sleep 0.1
  done
  [ -n "$begun" ] || gui_fail "the clone did not start copying"
  kv_shot "$main" "$out/run-before-$how.png"
  case $how in
    exit) kv_tray_menu exit ;;
    close) wine "$send_close" </dev/null >/dev/null 2>&1 || gui_fail "no running program took the WM_CLOSE" ;;
  esac
  gui_finish 0
  [ -z "$(kv_windows)" ] || gui_fail "windows of the program are left after $how"
  [ -n "$(entries "$work/source.img")" ] && [ "$(entries "$work/source.img")" = "$(entries "$work/blank.img")" ] ||
    gui_fail "after $how during the run the destination lacks the planned table"
  echo "$how during the run: exit code 0, the destination's table written"
  rm -rf "$work"
done
