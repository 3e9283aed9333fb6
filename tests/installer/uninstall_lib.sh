# shellcheck shell=bash
# Sourced by the uninstaller tests after gui_lib.sh and gui_load: a machine of their own
# (a copy of the session's prefix on the session's display), the product's places on it,
# the wizard driven by X input, and a record of what the machine holds.
#   ul_machine NAME [SOURCE]   a fresh copy of the session prefix (or of the stopped machine
#                              SOURCE), its own wineserver; sets WINEPREFIX and the paths
#   ul_machine_stop            ends the machine's programs and server
#   ul_machine_end             ends them and removes the machine
#   ul_install SETUP           silent install; fails the test unless it succeeded
#   ul_record OUT              the machine's files and the product's registry values
#   ul_changes BEFORE AFTER    the lines added (+) and removed (-) between two records
#   ul_wizard                  waits for the wizard's window: UL_WINDOW, UL_LEFT, UL_TOP
#   ul_wait_page STATE [S]     waits until the wizard shows STATE (wizard_state.py's form)
#   ul_click X Y               a left click at window coordinates
#   ul_wizard_gone             waits until the wizard's window and process are gone
#   ul_expect_eq WHAT GOT WANT
UL_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Each test's machines live beside the session's prefix, in a folder of the test's own: a
# test that timed out left its machines there, and the next run ends and removes them.
UL_WORK=$(dirname "$KV_GUI_PREFIX")/uninstall/$(basename "$0" .sh)
for stale in "$UL_WORK"/*/; do
  [ -f "$stale/system.reg" ] && WINEPREFIX=${stale%/} wineserver -k </dev/null >/dev/null 2>&1
done
rm -rf "$UL_WORK"
mkdir -p "$UL_WORK"
UL_SESSION_PREFIX=$WINEPREFIX
UL_MACHINE=
# Window coordinates of the wizard's bottom buttons (centres) and their row.
# shellcheck disable=SC2034  # used by the tests that source this file
UL_MIDDLE_X=330 UL_RIGHT_X=440 UL_BUTTON_Y=380

ul_cleanup() {
  gui_cleanup
  ul_machine_end
  rm -rf "$UL_WORK"
}
trap 'ul_cleanup' EXIT

ul_expect_eq() { [ "$2" = "$3" ] || gui_fail "$1: '$2', not '$3'"; }

ul_machine() {
  ul_machine_end
  UL_MACHINE=$UL_WORK/$1
  mkdir -p "$UL_MACHINE"
  # Wine's own folder is hard-linked: no test changes a file there in place, and a copy of
  # it would cost most of the time. Everything else is copied.
  (cd "${2:-$UL_SESSION_PREFIX}" && for item in * .[!.]*; do
     [ -e "$item" ] || continue
     if [ "$item" = drive_c ]; then
       mkdir -p "$UL_MACHINE/drive_c"
       for sub in drive_c/* drive_c/.[!.]*; do
         [ -e "$sub" ] || continue
         if [ "$sub" = drive_c/windows ]; then cp -al "$sub" "$UL_MACHINE/$sub"; else cp -a "$sub" "$UL_MACHINE/$sub"; fi
       done
     else
       cp -a "$item" "$UL_MACHINE/"
     fi
   done)
  export WINEPREFIX=$UL_MACHINE
  setsid wineserver -p </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1
  C=$WINEPREFIX/drive_c
  if [ -d "$C/Program Files (x86)" ]; then PF="Program Files (x86)" REGVIEW='Wow6432Node\'; else PF="Program Files" REGVIEW=; fi
  INSTALL="$C/$PF/Kestovar" WIN_INSTALL="C:\\$PF\\Kestovar"
  PROGRAMS="$C/ProgramData/Microsoft/Windows/Start Menu/Programs"
  DESKTOP="$C/users/Public/Desktop"
  COMMON_STARTUP="$PROGRAMS/StartUp"
  local user
  user=$(find "$C/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -printf '%f\n' | head -n 1)
  [ -n "$user" ] || gui_fail "no user folder in the prefix"
  # Windows has it from the start; Wine makes it, as "StartUp", when a program first asks
  # for it. The file system here tells case, so the test takes the folder that is there.
  local user_programs="$C/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
  USER_STARTUP=$(find "$user_programs" -maxdepth 1 -iname startup -type d 2>/dev/null | head -n 1)
  [ -n "$USER_STARTUP" ] || USER_STARTUP="$user_programs/StartUp"
  mkdir -p "$USER_STARTUP"
  MAKER="$C/ProgramData/TAVK" SETTINGS="$C/ProgramData/TAVK/Kestovar"
  DRIVERS="$C/windows/system32/drivers"
  UNINSTALL_KEY="HKLM\\Software\\${REGVIEW}Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestovar"
  MAKER_KEY="HKLM\\Software\\${REGVIEW}TAVK"
  [ -n "${2:-}" ] || ul_clean
}

# Takes from the machine whatever an earlier test on the session prefix may have left of
# the product, so that a test begins on a machine that never had it.
ul_clean() {
  rm -rf "$INSTALL" "$PROGRAMS/Kestovar" "$DESKTOP/Kestovar.LNK" "$COMMON_STARTUP/Kestovar.LNK" \
         "$USER_STARTUP/Kestovar.LNK" "$MAKER" "$DRIVERS/ZARARORA.SYS"
  local hklm="HKEY_LOCAL_MACHINE\\Software\\$REGVIEW" hkcu="HKEY_CURRENT_USER\\Software\\Microsoft"
  printf '%s\r\n' "REGEDIT4" "" \
    "[-${hklm}Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestovar]" "[-${hklm}TAVK]" \
    "[${hklm}Microsoft\\Windows\\CurrentVersion\\Run]" '"Kestovar"=-' \
    "[$hkcu\\Windows\\CurrentVersion\\Run]" '"Kestovar"=-' \
    "[-$hkcu\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers]" >"$C/kv-clean.reg"
  wine regedit /S 'C:\kv-clean.reg' </dev/null >/dev/null 2>&1 || gui_fail "regedit could not clean the machine"
  rm -f "$C/kv-clean.reg"
}

ul_machine_end() {
  [ -n "$UL_MACHINE" ] || return 0
  ul_machine_stop
  rm -rf "$UL_MACHINE"
  UL_MACHINE=
  export WINEPREFIX=$UL_SESSION_PREFIX
}

# Ends the machine's programs and its server, which writes the registry to its files: the
# machine can then be copied (ul_machine NAME SOURCE).
ul_machine_stop() {
  WINEPREFIX=$UL_MACHINE wineserver -k </dev/null >/dev/null 2>&1
  WINEPREFIX=$UL_MACHINE wineserver -w </dev/null >/dev/null 2>&1
}

ul_install() {
  wine "$1" /S </dev/null >/dev/null 2>&1
  local status=$?
  ul_expect_eq "silent install" "$status" 0
  [ -f "$INSTALL/Uninstall.exe" ] || gui_fail "no Uninstall.exe after the install"
}

# The registry values the product, its installer or its uninstaller may touch, one line
# each ("KEY NAME TYPE DATA", or "KEY absent").
ul_registry() {
  local key
  for key in "$UNINSTALL_KEY" "$MAKER_KEY" \
             "HKLM\\Software\\${REGVIEW}Microsoft\\Windows\\CurrentVersion\\Run" \
             "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run" \
             "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers" \
             "HKLM\\System\\CurrentControlSet\\Services\\ZARARORA"; do
    if ! wine reg query "$key" /s </dev/null >"$UL_WORK/reg.txt" 2>/dev/null; then echo "$key absent"; continue; fi
    echo "$key present"
    tr -d '\r' <"$UL_WORK/reg.txt" | awk -F '    ' -v k="$key" '/^HKEY_/ {sect=$0; next} NF {print k " | " sect " | " $2 " " $3 " " $4}'
  done
}

# Every file and folder of drive C outside Wine's own folder and the temporary folders
# (the installer unpacks its plug-ins there), then the registry values.
ul_record() {
  (cd "$C" && find . \( -path ./windows -o -path '*/Temp' \) -prune -o -print | LC_ALL=C sort) >"$1"
  find "$DRIVERS" -maxdepth 1 -iname 'ZARARORA*' | sed "s|^$C|.|" >>"$1"
  ul_registry >>"$1"
}

# What changed from record BEFORE to record AFTER: "+ line" and "- line"; the relaunch
# copy's folder, whose name is made afresh each time, as Uninstall.<id>.
ul_changes() {
  local norm='s/Uninstall\.[0-9A-F]\{8\}/Uninstall.<id>/g'
  diff <(sed "$norm" "$1") <(sed "$norm" "$2") | sed -n 's/^> /+ /p; s/^< /- /p' | LC_ALL=C sort
}

ul_wizard() {
  UL_WINDOW=$(gui_window "Kestovar Uninstall")
  local width height
  read -r UL_LEFT UL_TOP width height < <(gui_geometry "$UL_WINDOW")
  ul_expect_eq "the wizard's size" "${width}x$height" "500x400"
}

ul_page() {  # the state the wizard shows now
  gui_shot "$UL_WINDOW" "$UL_WORK/page.png" >/dev/null 2>&1 && python3 "$UL_DIR/wizard_state.py" "$UL_WORK/page.png"
}

ul_wait_page() {
  local want=$1 seconds=${2:-20} got=
  for _ in $(seq $((seconds * 4))); do
    got=$(ul_page 2>/dev/null)
    [ "$got" = "$want" ] && return 0
    sleep 0.25
  done
  gui_fail "the wizard shows '$got', not '$want', after $seconds s"
}

ul_click() { xdotool mousemove $((UL_LEFT + $1)) $((UL_TOP + $2)) sleep 0.1 click 1; }

ul_wizard_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Kestovar Uninstall$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  xdotool search --onlyvisible --name '^Kestovar Uninstall$' >/dev/null 2>&1 && gui_fail "the wizard's window stays"
  for _ in $(seq 100); do
    [ -z "$(ul_processes 'Uninstall\.exe')" ] && return 0
    sleep 0.1
  done
  gui_fail "an uninstaller process stays"
}

ul_processes() {  # PATTERN: pids of this machine's processes whose command line matches
  local pid
  for pid in $(pgrep -f "$1"); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$UL_MACHINE" && echo "$pid"
  done
}

ul_wait_program() {  # HELPER: waits until the main program's application window is there
  for _ in $(seq 100); do
    wine "$1" find </dev/null >/dev/null 2>&1 && return 0
    [ -n "$GUI_PID" ] && ! kill -0 "$GUI_PID" 2>/dev/null && gui_fail "Kestovar.exe ended by itself"
    sleep 0.2
  done
  gui_fail "no application window of Kestovar.exe"
}

ul_save_shot() {  # OUT.png: the wizard's window, as a small picture
  gui_shot "$UL_WINDOW" "$UL_WORK/shot.png"
  convert "$UL_WORK/shot.png" -strip -define png:compression-level=9 "$1" || gui_fail "cannot write $1"
}

# What the main program leaves on a machine, as though it had run for a while with the
# settings file naming the language CODE and autostart on (shortcut and, from older
# releases, Run values), marked to run as administrator, after a clone (the Tmp folder).
ul_leave_program_traces() {
  mkdir -p "$SETTINGS" "$MAKER/Tmp"
  printf '[Display]\r\nLang=%s\r\n' "$1" >"$SETTINGS/Kestovar.ini"
  cp "$DESKTOP/Kestovar.LNK" "$COMMON_STARTUP/Kestovar.LNK"
  cp "$DESKTOP/Kestovar.LNK" "$USER_STARTUP/Kestovar.LNK"
  local program="$WIN_INSTALL\\Kestovar.exe"
  wine reg add "HKLM\\Software\\${REGVIEW}Microsoft\\Windows\\CurrentVersion\\Run" /v Kestovar /d "\"$program\"" /f >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run" /v Kestovar /d "\"$program\"" /f >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers" /v "$program" /d RUNASADMIN /f >/dev/null 2>&1
}

# The changes (ul_changes' form) that a complete install makes to a machine without the
# product: every file, shortcut and registry value the uninstaller removes again.
ul_installed_changes() {
  local f k=$UNINSTALL_KEY entry
  entry="HKEY_LOCAL_MACHINE\\Software\\${REGVIEW}Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestovar"
  {
    echo "+ ./$PF/Kestovar"
    for f in Info.Ini InfoCHS.Ini InfoCHT.Ini InfoDEU.Ini InfoENG.Ini InfoFRA.Ini InfoJPN.Ini InfoKOR.Ini \
             InfoRUS.Ini Kestovar.exe Uninstall.exe; do
      echo "+ ./$PF/Kestovar/$f"
    done
    echo "+ ./ProgramData/Microsoft/Windows/Start Menu/Programs/Kestovar"
    echo "+ ./ProgramData/Microsoft/Windows/Start Menu/Programs/Kestovar/Kestovar.LNK"
    echo "+ ./ProgramData/Microsoft/Windows/Start Menu/Programs/Kestovar/Uninstall.LNK"
    echo "+ ./users/Public/Desktop/Kestovar.LNK"
    echo "- $k absent"
    echo "+ $k present"
    echo "+ $k | $entry | DisplayIcon REG_SZ $WIN_INSTALL\\Kestovar.exe,0"
    echo "+ $k | $entry | DisplayName REG_SZ Kestovar"
    echo "+ $k | $entry | DisplayVersion REG_SZ 1.07.02"
    echo "+ $k | $entry | Publisher REG_SZ TAVK"
    echo "+ $k | $entry | UninstallString REG_SZ \"$WIN_INSTALL\\Uninstall.exe\""
    ul_maker_key_changes
    echo "+ $MAKER_KEY | HKEY_LOCAL_MACHINE\\Software\\${REGVIEW}TAVK\\Kestovar | Version REG_SZ 1.07.02"
  } | LC_ALL=C sort
}

# The maker's key appears with the product and stays after it (another product may use it).
ul_maker_key_changes() {
  echo "- $MAKER_KEY absent"
  echo "+ $MAKER_KEY present"
}

# The changes that remain after the uninstaller: the settings folder with the settings
# file, the maker's folder with its Tmp folder, the maker's key, the compatibility key the
# program's value was in; with "copy", also the uninstaller's own copy, which goes at the
# next restart.
ul_remaining_changes() {
  local layers="HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers"
  {
    echo "+ ./ProgramData/TAVK"
    echo "+ ./ProgramData/TAVK/Kestovar"
    echo "+ ./ProgramData/TAVK/Kestovar/Kestovar.ini"
    echo "+ ./ProgramData/TAVK/Tmp"
    if [ "${1:-}" = copy ]; then
      echo "+ ./ProgramData/TAVK/Kestovar/Uninstall.<id>"
      echo "+ ./ProgramData/TAVK/Kestovar/Uninstall.<id>/Uninstall.exe"
    fi
    echo "- $layers absent"
    echo "+ $layers present"
    ul_maker_key_changes
  } | LC_ALL=C sort
}
