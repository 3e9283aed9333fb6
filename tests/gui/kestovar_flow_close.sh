#!/usr/bin/env bash
# kestovar_flow_close.sh EXE STATE_DIR OUT_DIR SEND_CLOSE_EXE: a clone is started on the
# emulated dock, and while it copies the program is told to end, once by Exit from the
# tray icon's menu and once by WM_CLOSE sent to its application window (as the
# uninstaller sends it): each time the program ends cleanly with exit code 0 and leaves
# no window behind. The run is held up on purpose: bay B refuses a sector of the last
# partition, whose write the disk layer retries for seconds, so the request arrives while
# the run is busy; the run's outcome box must not keep the program from ending.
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
  kv_dock "$work"
  # A bridge without the copy command, so every sector passes through the computer, and
  # a sector of the last partition that bay B will not take ([bay B] ends the file).
  sed -i 's/^chip = .*/chip = JM329/' "$work/m.machine"
  last=$(tail -n 1 "$work/source.parts" | awk '{print $2 + 100}')
  echo "unwritable = $last" >>"$work/m.machine"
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
    exit) exit_from_tray ;;
    close) wine "$send_close" </dev/null >/dev/null 2>&1 || gui_fail "no running program took the WM_CLOSE" ;;
  esac
  # The refused write's retries run out first.
  for _ in $(seq 300); do kill -0 "$GUI_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$GUI_PID" 2>/dev/null; then
    import -window root "$work/stuck.png" && cp "$work/stuck.png" "/tmp/app18-stuck-$how.png"
  fi
  gui_finish 0
  [ -z "$(kv_windows)" ] || gui_fail "windows of the program are left after $how"
  echo "$how during the run: exit code 0, no window left"
  rm -rf "$work"
done
