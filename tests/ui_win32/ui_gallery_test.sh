#!/usr/bin/env bash
# ui_gallery_test.sh EXE STATE_DIR DOCS_DIR: the widget gallery in six languages under the
# GUI session. For every window the gallery reports (tests/ui_win32/ui_gallery.cpp) the
# window the X server shows must be where the program says, its screenshot (DOCS_DIR/
# <name>.png) must have that size, ink where the program put pictures and texts and none
# where it put nothing; dialogs must follow the sizing rules of the message dialog. Every
# window is closed by a real click on its button. On the first gallery form, real pointer
# drags move the window by its title strip and resize it by the grip and the right edge,
# down to the minimum size and no further, checked against both the X server and the
# rectangle the program logs on every move and resize.
set -u
exe=$1 state=$2 docs=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/../gui/gui_lib.sh"
gui_load "$state"

languages=6
per_language=7  # the gallery form and six dialogs
min_width=440 min_height=330  # the gallery's minimum size (ui_gallery.cpp)
wrap=640                      # the dialog label's wrapping width

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-gallery.XXXXXX")
mkdir -p "$docs"
gui_launch "$exe" "$(winepath -w "$work")"

last_geometry() { tr -d '\r' <"$work/geometry.txt" | tail -n 1; }

# expect_geometry WINDOW L T W H: the X server and the program's last report agree on it.
expect_geometry() {
  local window=$1 want="$2 $3 $4 $5" got logged
  sleep 0.3
  read -r gl gt gw gh < <(gui_geometry "$window")
  got="$gl $gt $gw $gh"
  logged=$(last_geometry | cut -d' ' -f1-4)
  [ "$got" = "$want" ] || gui_fail "the X server has the window at $got, expected $want"
  [ "$logged" = "$want" ] || gui_fail "the program logged $logged, expected $want"
}

# The drags on the first gallery form; answers the Close button's screen point.
drag_gallery() {
  local window=$1 l=$2 t=$3 w=$4 h=$5
  # The right button drags nothing.
  gui_drag 3 $((l + 300)) $((t + 14)) $((l + 360)) $((t + 60))
  read -r nl nt _ _ < <(gui_geometry "$window")
  [ "$nl $nt" = "$l $t" ] || gui_fail "a right-button drag moved the window to $nl,$nt"
  # The title strip, right of the picture.
  gui_drag 1 $((l + 300)) $((t + 14)) $((l + 300 + 120)) $((t + 14 + 70))
  l=$((l + 120)) t=$((t + 70))
  expect_geometry "$window" $l $t $w $h
  echo "moved by the title strip to $l,$t"
  # The grip (the lower-right 12 x 12): larger by (40, 30).
  gui_drag 1 $((l + w - 5)) $((t + h - 5)) $((l + w - 5 + 40)) $((t + h - 5 + 30))
  w=$((w + 40)) h=$((h + 30))
  expect_geometry "$window" $l $t $w $h
  # Far past the minimum, then again from the minimum: it stays there.
  for _ in 1 2; do
    gui_drag 1 $((l + w - 5)) $((t + h - 5)) $((l + w - 5 - 400)) $((t + h - 5 - 400))
    w=$min_width h=$min_height
    expect_geometry "$window" $l $t $w $h
  done
  echo "resized by the grip down to ${w}x$h"
  # The right edge (6 pixels wide) changes the width alone.
  gui_drag 1 $((l + w - 3)) $((t + h / 2)) $((l + w - 3 + 60)) $((t + h / 2 + 40))
  w=$((w + 60))
  expect_geometry "$window" $l $t $w $h
  echo "widened by the right edge to ${w}x$h"
  # A screenshot at this size: the anchored controls keep to their edges.
  gui_shot "$window" "$work/resized.png"
  gui_check "$work/resized.png" --size "${w}x$h" --ink $((w - 110)),$((h - 34)),100,24 --ink $((w - 12)),$((h - 12)),12,12
  close_x=$((l + w - 60)) close_y=$((t + h - 22))
}

n=0 shots=0 questions=0 one_line_height=
while :; do
  gui_wait_file "$work/scene-$n.txt" 60
  kind= name= marks=()
  while read -r key a b c d; do
    case $key in
      kind) kind=$a ;;
      name) name=$a ;;
      window) wl=$a wt=$b ww=$c wh=$d ;;
      client) cw=$a ch=$b ;;
      click) close_x=$a close_y=$b ;;
      ink | blank) marks+=("--$key" "$a,$b,$c,$d") ;;
    esac
  done < <(tr -d '\r' <"$work/scene-$n.txt")
  [ "$kind" = end ] && break
  title="Kestovar"
  [ "$kind" = gallery ] && title="Kestovar gallery"
  window=$(gui_window "$title")
  sleep 0.4  # Wine hands the last paint to the X server after the program returns
  read -r xl xt xw xh < <(gui_geometry "$window")
  [ "$xl $xt $xw $xh" = "$wl $wt $ww $wh" ] || gui_fail "$name: the X server has $xl $xt $xw $xh, the program $wl $wt $ww $wh"
  [ "$cw $ch" = "$ww $wh" ] || gui_fail "$name: a borderless window's client area is the window ($cw x $ch, $ww x $wh)"
  gui_shot "$window" "$docs/$name.png"
  gui_check "$docs/$name.png" --size "${ww}x$wh" "${marks[@]}"
  shots=$((shots + 1))
  echo "$name: ${ww}x$wh, $((${#marks[@]} / 2)) regions checked"

  case $name in
    *-question)
      [ "$ww" -ge 290 ] || gui_fail "$name: a two-button dialog $ww wide, not at least 290" ;;
    *-long)
      [ "$ww" -le $((56 + wrap + 30)) ] || gui_fail "$name: $ww wide, the text did not wrap at $wrap"
      [ "$wh" -gt $((one_line_height + 20)) ] || gui_fail "$name: $wh high, no taller than one line ($one_line_height)" ;;
    *-error) one_line_height=$wh ;&
    *-information | *-warning | *-general)
      [ "$ww" -ge 160 ] || gui_fail "$name: a one-button dialog $ww wide, not at least 160" ;;
  esac
  [ "$n" = 0 ] && drag_gallery "$window" "$wl" "$wt" "$ww" "$wh"

  xdotool mousemove "$close_x" "$close_y" sleep 0.15 click 1
  if [ "${name#*-}" = question ]; then
    questions=$((questions + 1))
    gui_wait_file "$work/answers.txt" 10
    for _ in $(seq 50); do [ "$(wc -l <"$work/answers.txt")" -ge "$questions" ] && break; sleep 0.1; done
    answer=$(tr -d '\r' <"$work/answers.txt" | tail -n 1)
    [ "$answer" = no ] || gui_fail "$name: the second button answered '$answer'"
  fi
  n=$((n + 1))
done
gui_finish 0
[ "$shots" = $((languages * per_language)) ] || gui_fail "$shots windows shown, expected $((languages * per_language))"
answers=$(tr -d '\r' <"$work/answers.txt" | grep -c '^no$')
[ "$answers" = "$languages" ] || gui_fail "$answers questions answered no, expected $languages"
echo "all $shots windows shot into $docs and checked"
rm -rf "$work"
