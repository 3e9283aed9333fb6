# Sourced by the KestovarSim flows after gui_lib.sh: the main program under Wine on the
# emulated dock of a machine file, driven by real X input. Positions are those of the
# program's own layout (the main form is 761 x 583, its page buttons at the bottom right).
#   kv_work NAME                  KV_WORK: a scratch folder removed when the test ends, its
#                                 disk images with it (kept when KV_KEEP_WORK is set)
#   kv_dock WORK [OPTIONS]        the shared fixture: tests/fixtures/make_gui_dock.sh
#   kv_start EXE WORK             starts KestovarSim.exe with WORK/m.machine; waits for the
#                                 program's dock log to say the machine is up
#   kv_control WORK COMMAND       appends a control command ("plug dock", "unplug B"...)
#   kv_wait_log WORK TEXT [S]     waits until the dock's log holds TEXT
#   kv_wait_window W H [S]        the X window of the program W x H in size, once mapped
#   kv_wait_gone WINDOW [S]       waits until the window is unmapped or destroyed
#   kv_main_window                the main form's window, once shown
#   kv_tray_icon                  "X Y" of the program's icon in Wine's system tray
#   kv_tray_double_click          a double click on the tray icon
#   kv_tray_menu ITEM             show|setup|help|about|exit from the icon's menu (retried:
#                                 Wine sometimes cancels a tray menu at once)
#   kv_click WINDOW NAME          a click on a named control: start, change, cancel,
#                                 settings, about, help, minimise (main form), confirm,
#                                 refuse (the confirmation), ok (a message box), close
#                                 (settings)
#   kv_shot WINDOW OUT.png        a screenshot of the window (gui_shot)
#   kv_bar_fill SHOT.png          percent of the process panel's overall bar filled
# Window sizes: main form 761x583, settings 356x142, about 419x227, confirmation 290x170,
# message box 165x170 (one line), the tray icon's menu 116x109.
GUI_KV_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
KV_FIXTURES=$GUI_KV_DIR/../fixtures

KV_WORK=
kv_work() {
  KV_WORK=$(mktemp -d "${TMPDIR:-/tmp}/kv-$1.XXXXXX")
  # gui_load's clean-up first: the program must be gone before its files are.
  trap 'gui_cleanup; [ -n "${KV_KEEP_WORK:-}" ] || rm -rf "$KV_WORK"' EXIT
}

kv_dock() {
  local work=$1; shift
  bash "$KV_FIXTURES/make_gui_dock.sh" "$work" "$@" || gui_fail "the dock fixture could not be made"
}

kv_start() {
  local exe=$1 work=$2
  rm -f "$work/m.machine.log" "$work/m.machine.control"
  gui_launch "$exe" --machine "$(winepath -w "$work/m.machine")"
  kv_wait_log "$work" "machine: " 60
}

kv_control() { printf '%s\n' "$2" >>"$1/m.machine.control"; }

kv_wait_log() {
  local work=$1 text=$2 seconds=${3:-30}
  for _ in $(seq $((seconds * 10))); do
    grep -qF -- "$text" "$work/m.machine.log" 2>/dev/null && return 0
    if [ -n "$GUI_PID" ] && ! kill -0 "$GUI_PID" 2>/dev/null; then gui_fail "the program ended before its log said $text"; fi
    sleep 0.1
  done
  gui_fail "the dock's log did not say \"$text\" within $seconds s"
}

# "id width height" of every mapped window of the program.
kv_windows() {
  local id
  for id in $(xdotool search --onlyvisible --class kestovarsim 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print id, w, h}'
  done
}

kv_wait_window() {
  local width=$1 height=$2 seconds=${3:-20} found
  for _ in $(seq $((seconds * 10))); do
    found=$(kv_windows | awk -v w="$width" -v h="$height" '$2 == w && $3 == h {print $1; exit}')
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  gui_fail "no ${width}x$height window of the program within $seconds s"
}

kv_wait_gone() {
  local window=$1 seconds=${2:-10}
  for _ in $(seq $((seconds * 10))); do
    kv_windows | awk '{print $1}' | grep -qx "$window" || return 0
    sleep 0.1
  done
  gui_fail "window $window is still shown after $seconds s"
}

kv_main_window() { kv_wait_window 761 583 "${1:-20}"; }

kv_tray_icon() {
  local tray left top
  tray=$(gui_window "Wine System Tray")
  read -r left top _ _ < <(gui_geometry "$tray")
  # The first icon sits below the tray window's caption strip.
  echo $((left + 12)) $((top + 32))
}

kv_tray_double_click() {
  local x y
  read -r x y < <(kv_tray_icon)
  xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
}

kv_tray_menu() {
  local item=$1 x y offset menu left top attempt
  case $item in
    show) offset=12 ;; setup) offset=38 ;; help) offset=55 ;; about) offset=71 ;; exit) offset=97 ;;
    *) gui_fail "no tray menu item $item" ;;
  esac
  read -r x y < <(kv_tray_icon)
  for attempt in 1 2 3 4; do
    xdotool mousemove "$x" "$y" click 3
    sleep 0.6
    menu=$(kv_windows | awk '$2 == 116 && $3 == 109 {print $1; exit}')
    [ -n "$menu" ] && break
  done
  [ -n "$menu" ] || gui_fail "the tray icon's menu did not open"
  read -r left top _ _ < <(gui_geometry "$menu")
  xdotool mousemove $((left + 40)) $((top + offset)) sleep 0.2 click 1
  sleep 0.5
}

kv_click() {
  local window=$1 name=$2 left top dx dy
  case $name in
    start) dx=692 dy=540 ;; change) dx=575 dy=540 ;; cancel) dx=692 dy=540 ;;
    settings) dx=683 dy=51 ;; about) dx=712 dy=51 ;; help) dx=741 dy=51 ;; minimise) dx=739 dy=17 ;;
    confirm) dx=89 dy=141 ;; refuse) dx=209 dy=141 ;;
    ok) dx=82 dy=141 ;; close) dx=289 dy=124 ;;
    *) gui_fail "no control named $name" ;;
  esac
  read -r left top _ _ < <(gui_geometry "$window")
  # The buttons light up under the pointer first, as they do for a person.
  xdotool mousemove $((left + dx - 3)) $((top + dy)) sleep 0.1 mousemove $((left + dx)) $((top + dy)) sleep 0.2 click 1
}

kv_shot() { gui_shot "$1" "$2"; }

# The overall bar spans x 193-742 of the main form; its fill colour is #2B9624.
kv_bar_fill() {
  convert "$1" -crop 550x1+193+490 +repage -depth 8 txt:- | awk 'NR > 1 && $3 == "#2B9624" {n++} END {print int(n * 100 / 550)}'
}

# Further steps of the flows that act during a run:
#   kv_wait_disk_page WINDOW OUT.png   waits for the disk-to-disk page (a source row with
#                                 cells and the Start button drawn); its shot in OUT.png
#   kv_wait_run_writes WORK       waits until the run has written to bay B (the dock's log)
#   kv_box                        "id width height" of a shown box of the program: any of
#                                 its windows other than the main form and the tray menu
#   kv_wait_box [S]               kv_box, once one is shown
#   kv_box_button BOX first|second|only   a click on a box's button (its buttons sit 29
#                                 pixels above its bottom: two at the right, one centred)
#   kv_table IMAGE                the partition table's entries as sfdisk -d lists them,
#                                 without the image's name (the judge compares these)
kv_wait_disk_page() {
  local window=$1 out=$2
  for _ in $(seq 60); do
    kv_shot "$window" "$out"
    python3 "$GUI_DIR/check_shot.py" "$out" --ink 200,237,470,50,0.2 --ink 645,530,95,20 >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  gui_fail "the disk-to-disk page did not show"
}

kv_wait_run_writes() {
  for _ in $(seq 300); do
    grep -qE "bay B through the computer: [0-9]+ bytes read, [1-9][0-9]* bytes written|^copy in the dock: " \
      "$1/m.machine.log" 2>/dev/null && return 0
    sleep 0.1
  done
  gui_fail "the clone did not start copying"
}

kv_box() { kv_windows | awk '$2 != 761 && !($2 == 116 && $3 == 109) && $2 > 100 {print; exit}'; }

kv_wait_box() {
  local box
  for _ in $(seq $((${1:-30} * 10))); do
    box=$(kv_box)
    [ -n "$box" ] && { echo "$box"; return 0; }
    sleep 0.1
  done
  gui_fail "no box of the program within ${1:-30} s"
}

kv_box_button() {
  local box=$1 which=$2 left top width height dx
  read -r left top width height < <(gui_geometry "$box")
  case $which in
    first) dx=$((width - 200)) ;; second) dx=$((width - 80)) ;; only) dx=$((width / 2)) ;;
    *) gui_fail "no box button $which" ;;
  esac
  xdotool mousemove $((left + dx - 3)) $((top + height - 29)) sleep 0.1 \
    mousemove $((left + dx)) $((top + height - 29)) sleep 0.2 click 1
}

kv_table() { PATH=$PATH:/usr/sbin:/sbin sfdisk -d "$1" 2>/dev/null | sed -n 's/^.*img[0-9]* : //p'; }
