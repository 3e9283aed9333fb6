#!/usr/bin/env bash
# uninstall_wizard_test.sh SETUP STATE_DIR HELPER DOCS: the release installer, then the
# uninstaller through its three pages by X input, in English, German and Russian (the
# language the settings file names, as the uninstaller chooses it). Each round, on a fresh
# machine: a silent install, checked entry by entry; what the main program leaves behind
# (settings file, autostart shortcuts and values, the compatibility layer, the maker's Tmp
# folder);
# Kestovar.exe running, and a second application window that ignores WM_CLOSE and so holds
# the run on its progress page until it is ended; the registered Uninstall.exe, which
# starts its copy and ends; the start, progress and final pages shot into DOCS; then the
# machine holds exactly what the uninstaller leaves, and after a restart (wineboot -r)
# not even the copy. Last, without a settings file: English, and "No" changes nothing.
set -u
setup=$1 state=$2 helper=$3 docs=$4
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/../gui/gui_lib.sh"
gui_load "$state"
# shellcheck source=tests/installer/uninstall_lib.sh
. "$(dirname "$0")/uninstall_lib.sh"
mkdir -p "$docs"

round() {
  local lang=$1 code shot
  code=$(echo "$lang" | tr '[:lower:]' '[:upper:]')
  echo "== $code"
  ul_machine "wizard-$lang"
  ul_record "$UL_WORK/before"
  ul_install "$setup"
  ul_record "$UL_WORK/installed"
  ul_changes "$UL_WORK/before" "$UL_WORK/installed" >"$UL_WORK/got"
  ul_installed_changes >"$UL_WORK/want"
  diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "the install changed the machine otherwise than expected (diff above: < expected, > found)"

  ul_leave_program_traces "$code"
  gui_launch "$WIN_INSTALL\\Kestovar.exe"
  local program_pid=$GUI_PID
  ul_wait_program "$helper"
  wine "$helper" stubborn 'C:\stubborn-ready' </dev/null >/dev/null 2>&1 &
  local stubborn_pid=$!
  gui_wait_file "$C/stubborn-ready"

  # The registered uninstaller only starts its copy.
  wine "$WIN_INSTALL\\Uninstall.exe" </dev/null >/dev/null 2>&1
  ul_expect_eq "the registered uninstaller's exit code" "$?" 0
  ul_wizard
  ul_wait_page "1 -MR"
  shot=$docs/start-$lang.png
  ul_save_shot "$shot"
  gui_check "$shot" --size 500x400 --ink 0,0,149,28 --ink 70,40,300,30 --ink 100,120,353,109 --ink 60,232,300,20
  ul_click $UL_MIDDLE_X $UL_BUTTON_Y
  ul_wait_page "2 --R"
  shot=$docs/progress-$lang.png
  ul_save_shot "$shot"
  gui_check "$shot" --size 500x400 --ink 0,0,149,28 --ink 70,40,300,30 --ink 24,261,452,16,0.1 --ink 200,282,100,14 --blank 60,232,300,20
  kill "$stubborn_pid"; wait "$stubborn_pid" 2>/dev/null
  rm -f "$C/stubborn-ready"
  ul_wait_page "3 --R" 40
  shot=$docs/final-$lang.png
  ul_save_shot "$shot"
  gui_check "$shot" --size 500x400 --ink 0,0,149,28 --ink 70,40,300,30 --blank 24,232,452,60
  # The main program was closed through its WM_CLOSE path, not killed.
  GUI_PID=$program_pid
  gui_finish 0

  ul_click $UL_RIGHT_X $UL_BUTTON_Y
  ul_wizard_gone
  ul_record "$UL_WORK/after"
  ul_changes "$UL_WORK/before" "$UL_WORK/after" >"$UL_WORK/got"
  ul_remaining_changes copy >"$UL_WORK/want"
  diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "the uninstaller left the machine otherwise than expected (diff above: < expected, > found)"
  ul_expect_eq "the settings file" "$(tr -d '\r' <"$SETTINGS/Kestovar.ini" | tr '\n' '|')" "[Display]|Lang=$code|"
  wineboot -r </dev/null >/dev/null 2>&1
  ul_record "$UL_WORK/restarted"
  ul_changes "$UL_WORK/before" "$UL_WORK/restarted" >"$UL_WORK/got"
  ul_remaining_changes >"$UL_WORK/want"
  diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "after a restart the machine holds otherwise than expected (diff above: < expected, > found)"
  echo "$code: installed, closed, removed; what remains is what should"
}

for lang in eng deu rus; do round "$lang"; done

# Without a settings file the system's language chooses, English here: the start page is
# the English one to the pixel. "No" there ends the program and changes nothing but the
# copy it runs from.
echo "== no settings file"
ul_machine wizard-system
ul_install "$setup"
ul_record "$UL_WORK/installed"
wine "$WIN_INSTALL\\Uninstall.exe" </dev/null >/dev/null 2>&1
ul_wizard
ul_wait_page "1 -MR"
gui_shot "$UL_WINDOW" "$UL_WORK/system.png"
differing=$(compare -metric AE "$UL_WORK/system.png" "$docs/start-eng.png" null: 2>&1)
ul_expect_eq "pixels unlike the English start page" "$differing" 0
ul_click $UL_RIGHT_X $UL_BUTTON_Y
ul_wizard_gone
ul_record "$UL_WORK/after"
ul_changes "$UL_WORK/installed" "$UL_WORK/after" >"$UL_WORK/got"
printf '%s\n' "+ ./ProgramData/TAVK" "+ ./ProgramData/TAVK/Kestovar" "+ ./ProgramData/TAVK/Kestovar/Uninstall.<id>" \
  "+ ./ProgramData/TAVK/Kestovar/Uninstall.<id>/Uninstall.exe" >"$UL_WORK/want"
diff "$UL_WORK/want" "$UL_WORK/got" >&2 || gui_fail "No on the start page changed the machine (diff above: < expected, > found)"
echo "no settings file: English; No changed nothing"
