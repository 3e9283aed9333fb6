#!/usr/bin/env bash
# interactive_install_test.sh SETUP STATE_DIR HELPER: KestovarSetup.exe through its pages by
# X input (a click on Install on the folder page, Enter on the last page to close it), then
# the uninstaller started from its Start-menu shortcut as the shell starts it; the install
# and what remains afterwards are those of the silent install.
set -u
setup=$1 state=$2 helper=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/../gui/gui_lib.sh"
gui_load "$state"
# shellcheck source=tests/installer/uninstall_lib.sh
. "$(dirname "$0")/uninstall_lib.sh"

ul_machine interactive
ul_record "$UL_WORK/before"
gui_launch "$setup"
window=$(xdotool search --sync --onlyvisible --name '^Kestovar Setup: Installation Folder$' | head -n 1)
[ -n "$window" ] || gui_fail "no folder page of the installer"
read -r left top width height < <(gui_geometry "$window")
sleep 0.5
# The Install button sits in the page's bottom right corner.
xdotool mousemove $((left + width - 52)) $((top + height - 23)) sleep 0.1 click 1
# The last page's Close button is enabled only once every file is there; Enter before that
# does nothing.
for _ in $(seq 60); do
  kill -0 "$GUI_PID" 2>/dev/null || break
  sleep 0.5
  window=$(xdotool search --onlyvisible --name '^Kestovar Setup' 2>/dev/null | head -n 1)
  [ -n "$window" ] && gui_key "$window" Return 2>/dev/null
done
gui_finish 0
ul_record "$UL_WORK/installed"
ul_changes "$UL_WORK/before" "$UL_WORK/installed" >"$UL_WORK/got"
ul_installed_changes >"$UL_WORK/want"
diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "the install changed the machine otherwise than expected (diff above: < expected, > found)"
echo "installed through the installer's pages"

ul_leave_program_traces FRA
gui_launch "$WIN_INSTALL\\Kestovar.exe"
program_pid=$GUI_PID
ul_wait_program "$helper"
link='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Kestovar\Uninstall.LNK'
wine start /wait "$link" </dev/null >/dev/null 2>&1
ul_expect_eq "the shortcut's start" "$?" 0
ul_wizard
ul_wait_page "1 -MR"
ul_click $UL_MIDDLE_X $UL_BUTTON_Y
ul_wait_page "3 --R" 40
GUI_PID=$program_pid
gui_finish 0
ul_click $UL_RIGHT_X $UL_BUTTON_Y
ul_wizard_gone
ul_record "$UL_WORK/after"
ul_changes "$UL_WORK/before" "$UL_WORK/after" >"$UL_WORK/got"
# The copy is there only when the shortcut started the registered uninstaller.
ul_remaining_changes copy >"$UL_WORK/want"
diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "the uninstaller left the machine otherwise than expected (diff above: < expected, > found)"
echo "removed through the Start-menu shortcut; what remains is what should"
