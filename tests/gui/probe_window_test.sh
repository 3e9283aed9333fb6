#!/usr/bin/env bash
# probe_window_test.sh EXE STATE_DIR OUT.png: the GUI harness proving itself on the probe
# window. Real pointer input drags the window by its title strip (and a right-button drag
# moves nothing), a screenshot of it is checked for ink where the title picture and the
# text lines are, and Escape typed into it closes it.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
gui_load "$state"

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-probe.XXXXXX")
gui_launch "$exe" "$(winepath -w "$work")"
gui_wait_file "$work/ready"
read -r left top width height < <(tr -d '\r' <"$work/ready")
window=$(gui_window "Kestovar probe")
read -r xl xt xw xh < <(gui_geometry "$window")
echo "window $window at $xl,$xt ${xw}x$xh; the program says $left,$top ${width}x$height"
[ "$xl $xt $xw $xh" = "$left $top $width $height" ] || gui_fail "the X server and the program disagree on the window"

# The right button drags nothing.
gui_drag 3 $((xl + 200)) $((xt + 14)) $((xl + 260)) $((xt + 60))
read -r nl nt _ _ < <(gui_geometry "$window")
[ "$nl $nt" = "$xl $xt" ] || gui_fail "a right-button drag moved the window to $nl,$nt"
[ ! -f "$work/moved" ] || gui_fail "the program reports a move after a right-button drag"

# The left button on the strip drags the window along.
dx=170 dy=95
gui_drag 1 $((xl + 200)) $((xt + 14)) $((xl + 200 + dx)) $((xt + 14 + dy))
gui_wait_file "$work/moved" 10
read -r ml mt _ _ < <(tr -d '\r' <"$work/moved")
read -r nl nt nw nh < <(gui_geometry "$window")
echo "after the drag: X server $nl,$nt, program $ml,$mt"
[ "$nl $nt" = "$((xl + dx)) $((xt + dy))" ] || gui_fail "the window is at $nl,$nt, not $((xl + dx)),$((xt + dy))"
[ "$ml $mt" = "$nl $nt" ] || gui_fail "the program reports $ml,$mt, the X server $nl,$nt"

# The screenshot: the title picture in the strip (the mark and the name), every text line,
# and the white space on the right of the strip and below the text empty.
mkdir -p "$(dirname "$out")"
gui_shot "$window" "$out"
gui_check "$out" --size "${nw}x$nh" --ink 4,2,26,24,0.3 --ink 32,4,100,20,0.1 \
  --ink 16,44,200,26 --ink 16,70,200,26 --ink 16,96,200,26 \
  --blank 200,2,$((nw - 204)),24 --blank 8,$((nh - 40)),$((nw - 16)),32

gui_key "$window" Escape
gui_finish 0
rm -rf "$work"
echo "probe window dragged, shot and closed by a key"
