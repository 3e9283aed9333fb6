#!/usr/bin/env bash
# release_program_test.sh SETUP STATE_DIR KESTOVAR HELPER: the release KestovarSetup.exe
# installs this build's Kestovar.exe silently; started from the installation folder the
# program comes up under Wine (its window or its notification-area icon appears) and ends
# with exit code 0 on WM_CLOSE sent to its application window, as the uninstaller sends it.
set -u
setup=$1 state=$2 kestovar=$3 helper=$4
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/../gui/gui_lib.sh"
gui_load "$state"
# shellcheck source=tests/installer/uninstall_lib.sh
. "$(dirname "$0")/uninstall_lib.sh"

ul_machine release
ul_install "$setup"
cmp -s "$INSTALL/Kestovar.exe" "$kestovar" || gui_fail "the installed Kestovar.exe is not this build's"

gui_launch "$WIN_INSTALL\\Kestovar.exe"
up=
for _ in $(seq 300); do
  kill -0 "$GUI_PID" 2>/dev/null || gui_fail "Kestovar.exe ended by itself"
  if xdotool search --onlyvisible --name '^(Kestovar|Wine System Tray)$' >/dev/null 2>&1; then up=1; break; fi
  sleep 0.1
done
[ -n "$up" ] || gui_fail "neither a Kestovar window nor the tray appeared within 30 s"
echo "Kestovar.exe is up: $(xdotool search --onlyvisible --name '^(Kestovar|Wine System Tray)$' getwindowname %@ | sort -u | tr '\n' ' ')"
# Let it finish starting, so that the close is the running program's, not a half-made one's.
sleep 2
kill -0 "$GUI_PID" 2>/dev/null || gui_fail "Kestovar.exe ended by itself"
wine "$helper" close </dev/null >/dev/null 2>&1
status=$?
ul_expect_eq "WM_CLOSE to the application window (3: no such window)" "$status" 0
gui_finish 0
echo "the release installer's Kestovar.exe started and ended on WM_CLOSE"
