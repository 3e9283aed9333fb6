#!/usr/bin/env bash
# kestovar_flow_clone.sh EXE STATE_DIR OUT_DIR: KestovarSim.exe with the emulated JM352
# dock plugged in (the sample disk in bay A, a blank larger one in bay B): Start, the
# confirmation's Start, the run with its bars moving to the end message, OK, Exit. The
# destination is then judged by the system's tools (kestovar_judge.sh) and the source
# image must be unchanged.
set -u
exe=$1 state=$2 out=$3
# shellcheck source=tests/gui/gui_lib.sh
. "$(dirname "$0")/gui_lib.sh"
# shellcheck source=tests/gui/kestovar_lib.sh
. "$(dirname "$0")/kestovar_lib.sh"
gui_load "$state"
kv_work flow-clone
work=$KV_WORK
mkdir -p "$out"
# The chip takes 25 ms over each command: the run lasts long enough to be watched.
kv_dock "$work" --pause 25
before=$(sha256sum <"$work/source.img")
kv_start "$exe" "$work"
kv_wait_log "$work" "bay B through the computer: "
kv_tray_double_click
main=$(kv_main_window)
sleep 1

kv_click "$main" start
confirm=$(kv_wait_window 290 170)
kv_shot "$main" "$out/confirm.png"
# The planned destination row replaces the blank one while the question is open.
gui_check "$out/confirm.png" --ink 200,383,400,50,0.2
kv_click "$confirm" confirm
# The run: the overall bar fills from the left; shots while it moves.
fills=
for i in $(seq 200); do
  kv_shot "$main" "$work/run.png"
  fill=$(kv_bar_fill "$work/run.png")
  if [ "$fill" -gt 0 ] && [ "$fill" -lt 100 ] && [ ! -f "$out/clone-running.png" ] || [ "$fill" -ge 40 ] && [ "$fill" -lt 100 ]; then
    cp "$work/run.png" "$out/clone-running.png"
  fi
  fills+=" $fill"
  [ -n "$(kv_windows | awk '$2 == 165 && $3 == 170')" ] && break
done
echo "the overall bar, shot by shot:$fills"
# Moving: at least two different part-filled states, never going back.
python3 - "$fills" <<'END' || gui_fail "the overall bar did not move through part-filled states:$fills"
import sys
fills = [int(f) for f in sys.argv[1].split()]
part = sorted({f for f in fills if 0 < f < 100})
sys.exit(0 if len(part) >= 2 and all(a <= b for a, b in zip(fills, fills[1:])) else 1)
END
done_box=$(kv_wait_window 165 170 120)
kv_shot "$main" "$out/clone-complete.png"
# The end message over the page and the overall bar full.
gui_check "$out/clone-complete.png" --ink 230,250,60,60,0.05
[ "$(kv_bar_fill "$out/clone-complete.png")" -ge 99 ] || gui_fail "the overall bar is not full at the end"
kv_click "$done_box" ok
kv_wait_gone "$done_box"
kv_tray_menu exit
gui_finish 0

[ "$(sha256sum <"$work/source.img")" = "$before" ] || gui_fail "the source image changed"
bash "$(dirname "$0")/kestovar_judge.sh" "$work/source.img" "$work/blank.img" "$work/source.parts" "$work/m.machine.log" ||
  gui_fail "the destination is not a sound clone"
echo "the clone ran to its end message and the system's tools judge the destination sound"
