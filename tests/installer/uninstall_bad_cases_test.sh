#!/usr/bin/env bash
# uninstall_bad_cases_test.sh SETUP STATE_DIR HELPER: the uninstaller's wizard by X input
# against a machine set up to mislead or hinder it, one row per case, each on a fresh copy
# of one machine with the product installed (and the main program's traces left). Every
# row checks the pages the wizard reaches and what the machine holds afterwards, compared
# with what it held before the install.
set -u
setup=$1 state=$2 helper=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/../gui/gui_lib.sh"
gui_load "$state"
# shellcheck source=tests/installer/uninstall_lib.sh
. "$(dirname "$0")/uninstall_lib.sh"

# name                 what the row plants, and what must hold afterwards
cases="
info_escape            information files naming ..\\..\\victim.txt and C:\\victim.txt: the file outside stays
foreign_service        a driver service ZARARORA whose binary is another file: service and files stay
our_service            a driver service ZARARORA whose binary is drivers\\ZARARORA.SYS: both go
planted_copy           a program planted in the settings folder as Uninstall.exe: it never runs
file_in_use            Kestovar.exe held open: the run completes and offers a restart, at which it goes
cancel                 Cancel while the main program will not close: nothing removed, a second run completes
run_twice              the uninstaller run again after a complete run: it completes and changes nothing
"

ul_machine template
ul_record "$UL_WORK/before"
ul_install "$setup"
ul_leave_program_traces ENG
ul_machine_stop
template=$UL_MACHINE UL_MACHINE=

start_wizard() {  # the registered uninstaller, which starts its copy: the start page
  wine "$WIN_INSTALL\\Uninstall.exe" </dev/null >/dev/null 2>&1
  ul_expect_eq "the registered uninstaller's exit code" "$?" 0
  ul_wizard
  ul_wait_page "1 -MR"
}

run_wizard() {  # FINAL-STATE BUTTON-X: Yes, then the final page, then its button
  ul_click $UL_MIDDLE_X $UL_BUTTON_Y
  ul_wait_page "$1" 40
  ul_click "$2" $UL_BUTTON_Y
  ul_wizard_gone
}

expect_machine() {  # EXTRA...: the usual remains plus these change lines
  ul_record "$UL_WORK/after"
  ul_changes "$UL_WORK/before" "$UL_WORK/after" >"$UL_WORK/got"
  { ul_remaining_changes copy; printf '%s\n' "$@"; } | sed '/^$/d' | LC_ALL=C sort >"$UL_WORK/want"
  diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "$row: the machine holds otherwise than expected (diff above: < expected, > found)"
}

service_key="HKLM\\System\\CurrentControlSet\\Services\\ZARARORA"
create_service() {  # BINARY: a demand-start kernel driver service ZARARORA
  wine sc create ZARARORA type= kernel start= demand binPath= "$1" </dev/null >/dev/null 2>&1 &&
    wine reg query "$service_key" /v ImagePath </dev/null >/dev/null 2>&1
}
service_lines() {  # the record's lines of the service key as it is now
  ul_registry | grep -F "$service_key" | sed 's/^/+ /'
}

row_info_escape() {
  printf 'kept\r\n' >"$C/victim.txt"
  printf '[Help]\r\nCHM=..\\..\\victim.txt\r\n' >"$INSTALL/Info.Ini"
  printf '[Help]\r\nCHM=C:\\victim.txt\r\n' >"$INSTALL/InfoDEU.Ini"
  start_wizard
  run_wizard "3 --R" $UL_RIGHT_X
  ul_expect_eq "the file outside" "$(tr -d '\r' <"$C/victim.txt")" kept
  expect_machine "+ ./victim.txt"
}

row_foreign_service() {
  printf 'other\n' >"$DRIVERS/other.sys"
  printf 'theirs\n' >"$DRIVERS/ZARARORA.SYS"
  create_service 'C:\windows\system32\drivers\other.sys' || { echo "skipped $row: wine sc create made no kernel driver service"; return 77; }
  local lines; lines=$(service_lines)
  start_wizard
  run_wizard "3 --R" $UL_RIGHT_X
  ul_expect_eq "the other binary" "$(cat "$DRIVERS/other.sys")" other
  ul_expect_eq "the file under the shared driver's name" "$(cat "$DRIVERS/ZARARORA.SYS")" theirs
  # The record lists only files named after the driver; other.sys was checked above.
  expect_machine "+ ./windows/system32/drivers/ZARARORA.SYS" "- $service_key absent" "$lines"
}

row_our_service() {
  printf 'ours\n' >"$DRIVERS/ZARARORA.SYS"
  create_service 'C:\windows\system32\drivers\ZARARORA.SYS' || { echo "skipped $row: wine sc create made no kernel driver service"; return 77; }
  start_wizard
  run_wizard "3 --R" $UL_RIGHT_X
  expect_machine
}

row_planted_copy() {
  cp "$helper" "$SETTINGS/Uninstall.exe"
  start_wizard
  run_wizard "3 --R" $UL_RIGHT_X
  [ ! -e "$C/kv-planted-ran.txt" ] || gui_fail "$row: the planted program ran"
  cmp -s "$helper" "$SETTINGS/Uninstall.exe" || gui_fail "$row: the planted file changed"
  expect_machine "+ ./ProgramData/TAVK/Kestovar/Uninstall.exe"
}

row_file_in_use() {
  wine "$helper" hold "$WIN_INSTALL\\Kestovar.exe" 'C:\held' </dev/null >/dev/null 2>&1 &
  local holder=$!
  gui_wait_file "$C/held"
  rm -f "$C/held"
  start_wizard
  # The final page offers "Reboot now" (right) and "Reboot later" (middle): later.
  run_wizard "3 -MR" $UL_MIDDLE_X
  expect_machine "+ ./$PF/Kestovar" "+ ./$PF/Kestovar/Kestovar.exe"
  kill "$holder"; wait "$holder" 2>/dev/null
  wineboot -r </dev/null >/dev/null 2>&1
  ul_record "$UL_WORK/after"
  ul_changes "$UL_WORK/before" "$UL_WORK/after" >"$UL_WORK/got"
  # The folder was not empty when the run came to it, and a folder is removed only then.
  { ul_remaining_changes; echo "+ ./$PF/Kestovar"; } | LC_ALL=C sort >"$UL_WORK/want"
  diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "$row: after the restart the machine holds otherwise than expected"
}

row_cancel() {
  wine "$helper" stubborn 'C:\stubborn-ready' </dev/null >/dev/null 2>&1 &
  local stubborn=$!
  gui_wait_file "$C/stubborn-ready"
  rm -f "$C/stubborn-ready"
  ul_record "$UL_WORK/installed"
  start_wizard
  ul_click $UL_MIDDLE_X $UL_BUTTON_Y
  ul_wait_page "2 --R"
  ul_click $UL_RIGHT_X $UL_BUTTON_Y
  ul_wait_page "1 -MR" 30
  # Only the uninstaller's own copy is new: no file, shortcut or registry entry went.
  ul_record "$UL_WORK/cancelled"
  ul_changes "$UL_WORK/installed" "$UL_WORK/cancelled" >"$UL_WORK/got"
  printf '%s\n' "+ ./ProgramData/TAVK/Kestovar/Uninstall.<id>" "+ ./ProgramData/TAVK/Kestovar/Uninstall.<id>/Uninstall.exe" >"$UL_WORK/want"
  diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "$row: the cancelled run changed the machine"
  kill "$stubborn"; wait "$stubborn" 2>/dev/null
  run_wizard "3 --R" $UL_RIGHT_X
  expect_machine
}

row_run_twice() {
  start_wizard
  run_wizard "3 --R" $UL_RIGHT_X
  expect_machine
  cp "$UL_WORK/after" "$UL_WORK/first"
  local copy
  copy=$(find "$SETTINGS" -path '*/Uninstall.*/Uninstall.exe' | head -n 1)
  [ -n "$copy" ] || gui_fail "$row: no copy of the uninstaller"
  wine "$copy" </dev/null >/dev/null 2>&1 &
  ul_wizard
  ul_wait_page "1 -MR"
  run_wizard "3 --R" $UL_RIGHT_X
  ul_record "$UL_WORK/second"
  ul_changes "$UL_WORK/first" "$UL_WORK/second" >"$UL_WORK/got"
  [ ! -s "$UL_WORK/got" ] || { cat "$UL_WORK/got" >&2; gui_fail "$row: the second run changed the machine"; }
}

failed='' skipped=''
while read -r row description; do
  [ -n "$row" ] || continue
  started=$(date +%s)
  ul_machine "$row" "$template"
  ( "row_$row" ); status=$?
  ul_machine_end
  case $status in
    0) echo "ok      $row ($(( $(date +%s) - started )) s): $description" ;;
    77) skipped="$skipped $row" ;;
    *) echo "FAILED  $row: $description"; failed="$failed $row" ;;
  esac
done <<<"$cases"
[ -z "$skipped" ] || echo "skipped:$skipped"
[ -z "$failed" ] || { echo "failed:$failed"; exit 1; }
