#!/usr/bin/env bash
# install_test.sh SETUP STATE_DIR STANDIN UNINSTALL: KestovarSetup.exe (built around the
# stand-in Kestovar.exe) installed silently into the GUI session's prefix: every file,
# shortcut and registry value the uninstaller expects is checked, and nothing else is in
# the installation folder; with the program running, a second install is refused and
# changes nothing; once the program was closed through WM_CLOSE it succeeds.
set -u
setup=$1 state=$2 standin=$3 uninstaller=$4
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/../gui/gui_lib.sh"
gui_load "$state"

c=$WINEPREFIX/drive_c
# A 32-bit installer on a 64-bit prefix lands in the 32-bit Program Files.
if [ -d "$c/Program Files (x86)" ]; then pf="Program Files (x86)"; regview=Wow6432Node\\; else pf="Program Files"; regview=; fi
install_dir="$c/$pf/Kestovar"
win_dir="C:\\$pf\\Kestovar"
programs="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kestovar"
desktop="$c/users/Public/Desktop"

run_setup() {  # exit code of a silent install
  wine "$setup" /S </dev/null >/dev/null 2>&1
  echo $?
}
reg_value() {  # KEY NAME: the REG_SZ data, empty when missing
  wine reg query "HKLM\\Software\\$regview$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_SZ *//p"
}
expect_eq() { [ "$2" = "$3" ] || gui_fail "$1: '$2', not '$3'"; }

# A clean start: nothing of an earlier run.
rm -rf "$install_dir" "$programs" "$desktop/Kestovar.LNK"
wine reg delete "HKLM\\Software\\${regview}Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestovar" /f >/dev/null 2>&1
wine reg delete "HKLM\\Software\\${regview}TAVK" /f >/dev/null 2>&1

expect_eq "silent install" "$(run_setup)" 0
want_files="Info.Ini InfoCHS.Ini InfoCHT.Ini InfoDEU.Ini InfoENG.Ini InfoFRA.Ini InfoJPN.Ini InfoKOR.Ini InfoRUS.Ini Kestovar.exe Uninstall.exe"
expect_eq "installed files" "$(cd "$install_dir" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')" "$want_files"
cmp -s "$install_dir/Kestovar.exe" "$standin" || gui_fail "Kestovar.exe is not the given program"
cmp -s "$install_dir/Uninstall.exe" "$uninstaller" || gui_fail "Uninstall.exe is not this build's"
for f in "$install_dir"/Info*.Ini; do
  expect_eq "$(basename "$f")" "$(tr -d '\r' <"$f" | tr '\n' '|')" "[Help]|CHM=|"
done
for link in "$programs/Kestovar.LNK:Kestovar.exe" "$programs/Uninstall.LNK:Uninstall.exe" "$desktop/Kestovar.LNK:Kestovar.exe"; do
  file=${link%:*} target=${link##*:}
  [ -f "$file" ] || gui_fail "no shortcut $file"
  # The target path is stored in the shortcut as text.
  grep -qa "$target" "$file" || gui_fail "$file does not lead to $target"
done
expect_eq "programs group" "$(ls "$programs" | LC_ALL=C sort | tr '\n' ' ')" "Kestovar.LNK Uninstall.LNK "
entry="Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestovar"
expect_eq UninstallString "$(reg_value "$entry" UninstallString)" "\"$win_dir\\Uninstall.exe\""
expect_eq DisplayName "$(reg_value "$entry" DisplayName)" "Kestovar"
expect_eq DisplayVersion "$(reg_value "$entry" DisplayVersion)" "1.07.02"
expect_eq Publisher "$(reg_value "$entry" Publisher)" "TAVK"
expect_eq DisplayIcon "$(reg_value "$entry" DisplayIcon)" "$win_dir\\Kestovar.exe,0"
expect_eq "product key" "$(reg_value "TAVK\\Kestovar" Version)" "1.07.02"
# No driver: the maker's proxy driver is not ours to ship.
[ ! -e "$c/windows/system32/drivers/ZARARORA.SYS" ] || gui_fail "a driver was installed"
echo "installed: files, shortcuts and registry values as the uninstaller expects"

# The program running: the install is refused and changes nothing.
gui_launch "$win_dir\\Kestovar.exe"
gui_window Kestovar >/dev/null
before=$(stat -c %Y "$install_dir/Kestovar.exe")
sleep 1
expect_eq "install over the running program" "$(run_setup)" 2
expect_eq "Kestovar.exe after the refused install" "$(stat -c %Y "$install_dir/Kestovar.exe")" "$before"
# Closed through its WM_CLOSE path, as the uninstaller closes it.
wine taskkill /IM Kestovar.exe >/dev/null 2>&1
gui_finish 0
expect_eq "install once the program was closed" "$(run_setup)" 0
echo "refused while the program ran, installed once it was closed"
