#!/usr/bin/env bash
# kestovar_flow_languages.sh EXE STATE_DIR OUT_DIR: in the settings form, each of the
# eight languages chosen in turn with the keyboard relabels the settings form and the main
# window at once (a screenshot of both per language); the last choice is stored in
# Kestovar.ini and is the language of the next start; the autostart check box puts the
# Startup folder's shortcut there and takes it away again.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-flow-lang.XXXXXX")
mkdir -p "$out"
drive_c=$WINEPREFIX/drive_c
find "$drive_c" -iname Kestovar.ini -delete 2>/dev/null
find "$drive_c" -ipath '*startup*' -iname '*.lnk' -delete 2>/dev/null
# The tray menu's Exit in any language: the menu's width follows its texts, its height
# (seven items) does not.
exit_from_tray() {
  local x y menu left top
  read -r x y < <(kv_tray_icon)
  for _ in $(seq 6); do
    xdotool mousemove "$x" "$y" click 3
    sleep 0.6
    menu=$(kv_windows | awk '$3 == 109 && $2 < 400 {print $1; exit}')
    [ -n "$menu" ] && break
  done
  [ -n "$menu" ] || gui_fail "the tray icon's menu did not open"
  read -r left top _ _ < <(gui_geometry "$menu")
  xdotool mousemove $((left + 40)) $((top + 97)) sleep 0.2 click 1
}
kv_dock "$work" --unplugged
kv_start "$exe" "$work"
kv_wait_log "$work" "machine: no dock"
kv_tray_double_click
main=$(kv_main_window)
kv_click "$main" settings
settings=$(kv_wait_window 356 142)
read -r left top _ _ < <(gui_geometry "$settings")
sleep 0.5
codes="ENG CHT CHS JPN KOR FRA DEU RUS"
index=0
for code in $codes; do
  if [ "$index" -gt 0 ]; then
    # The language list: focused by a click, closed again, the next item by the arrow key.
    xdotool mousemove $((left + 250)) $((top + 50)) click 1 sleep 0.4 key Escape sleep 0.2 key Down
    sleep 0.8
  fi
  kv_shot "$settings" "$out/settings-$code.png"
  kv_shot "$main" "$out/main-$code.png"
  gui_check "$out/settings-$code.png" --size 356x142 --ink 10,36,330,30
  if [ "$index" -gt 0 ]; then
    for form in settings main; do
      different=$(compare -metric AE "$out/$form-$previous.png" "$out/$form-$code.png" null: 2>&1 || true)
      [ "${different%% *}" -gt 50 ] 2>/dev/null ||
        gui_fail "the $form window did not change from $previous to $code ($different pixels)"
    done
  fi
  previous=$code index=$((index + 1))
done

# Autostart: one click puts the shortcut, the next takes it away.
startup_links() { find "$drive_c" -ipath '*startup*' -iname '*.lnk' 2>/dev/null; }
xdotool mousemove $((left + 32)) $((top + 77)) sleep 0.2 click 1
sleep 1
[ -n "$(startup_links)" ] || gui_fail "the autostart check box made no Startup shortcut"
xdotool mousemove $((left + 32)) $((top + 77)) sleep 0.2 click 1
sleep 1
[ -z "$(startup_links)" ] || gui_fail "the second click left the shortcut: $(startup_links)"

kv_click "$settings" close
kv_wait_gone "$settings"
ini=$(find "$drive_c" -iname Kestovar.ini | head -n 1)
[ -n "$ini" ] || gui_fail "closing the settings stored no Kestovar.ini"
tr -d '\r' <"$ini" | grep -qx "Lang=$previous" || gui_fail "Kestovar.ini holds $(tr -d '\r' <"$ini" | tr '\n' ' '), not Lang=$previous"
exit_from_tray
gui_finish 0

# The next start speaks the stored language: its settings form is the last one shot.
kv_start "$exe" "$work"
kv_wait_log "$work" "machine: no dock"
kv_tray_double_click
main=$(kv_main_window)
kv_click "$main" settings
settings=$(kv_wait_window 356 142)
sleep 0.5
kv_shot "$settings" "$work/restart.png"
# The texts only: the list's own highlight follows the focus, not the language.
for area in 120x26+0+36 356x78+0+64; do
  convert "$out/settings-$previous.png" -crop "$area" +repage "$work/want.png"
  convert "$work/restart.png" -crop "$area" +repage "$work/got.png"
  different=$(compare -metric AE "$work/want.png" "$work/got.png" null: 2>&1 || true)
  [ "${different%% *}" -le 20 ] 2>/dev/null ||
    gui_fail "after the restart the settings are not in $previous ($different pixels in $area)"
done
kv_click "$settings" close
kv_wait_gone "$settings"
exit_from_tray
gui_finish 0
# The other flows read English texts in this prefix.
rm -f "$ini"
rm -rf "$work"
echo "eight languages shot, $previous stored in $ini and kept by the restart, autostart on and off"
