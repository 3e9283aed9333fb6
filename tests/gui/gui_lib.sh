# Sourced by the GUI tests: the session of gui_session.sh and the steps of a test.
#   gui_load STATE_DIR           the session, or exit 77 (skipped) when none was started
#   gui_launch EXE ARGS...       starts a Windows program; its pid in GUI_PID, output in GUI_LOG
#   gui_wait_file PATH [SECONDS] waits for a file a program writes; fails the test on timeout
#   gui_window NAME              the X window of that title (echo); waits for it to map
#   gui_geometry WINDOW          "left top width height" of an X window, as the X server has it
#   gui_drag BUTTON X1 Y1 X2 Y2  presses at (X1, Y1), moves in steps, releases at (X2, Y2)
#   gui_key WINDOW KEYS...       focuses the window, then types the keys
#   gui_shot WINDOW OUT.png      a screenshot of the window's rectangle
#   gui_check ARGS...            tests/gui/check_shot.py
#   gui_finish [CODE]            waits for the program; fails unless it ended with CODE (0)
#   gui_fail TEXT                ends the test with a message and the program's output
GUI_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
GUI_PID= GUI_LOG=/dev/null

gui_fail() {
  echo "FAILED: $*"
  [ -f "$GUI_LOG" ] && sed 's/^/  program: /' "$GUI_LOG" | tail -n 20
  exit 1
}

gui_load() {
  local env=$1/session.env
  [ -f "$env" ] || { echo "skipped: no GUI session (gui_start did not run or was skipped)"; exit 77; }
  # shellcheck source=/dev/null
  . "$env"
  export WINEPREFIX=$KV_GUI_PREFIX DISPLAY=$KV_GUI_DISPLAY WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  trap 'gui_cleanup' EXIT
}

gui_cleanup() {
  if [ -n "$GUI_PID" ] && kill -0 "$GUI_PID" 2>/dev/null; then kill "$GUI_PID" 2>/dev/null; fi
  # The mouse button must not stay pressed for the next test on this display.
  xdotool mouseup 1 mouseup 3 >/dev/null 2>&1 || true
}

gui_launch() {
  GUI_LOG=$(mktemp "${TMPDIR:-/tmp}/kv-gui.XXXXXX")
  wine "$@" </dev/null >"$GUI_LOG" 2>&1 &
  GUI_PID=$!
}

gui_wait_file() {
  local path=$1 seconds=${2:-30}
  for _ in $(seq $((seconds * 10))); do
    [ -f "$path" ] && return 0
    if [ -n "$GUI_PID" ] && ! kill -0 "$GUI_PID" 2>/dev/null; then gui_fail "the program ended before $path appeared"; fi
    sleep 0.1
  done
  gui_fail "no $path after $seconds s"
}

gui_window() {
  local id
  id=$(xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$id" ] || gui_fail "no window named $1"
  echo "$id"
}

gui_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

gui_drag() {
  local button=$1 x1=$2 y1=$3 x2=$4 y2=$5 steps=8 i
  xdotool mousemove "$x1" "$y1" sleep 0.1 mousedown "$button"
  for i in $(seq 1 $steps); do
    xdotool mousemove $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps)) sleep 0.05
  done
  xdotool sleep 0.1 mouseup "$button" sleep 0.2
}

gui_key() {
  local window=$1; shift
  xdotool windowfocus --sync "$window" key --clearmodifiers "$@"
}

gui_shot() {
  local window=$1 out=$2 left top width height raw
  read -r left top width height < <(gui_geometry "$window")
  raw=$(mktemp "${TMPDIR:-/tmp}/kv-shot.XXXXXX.png")
  import -window root "$raw" || gui_fail "import failed"
  convert "$raw" -crop "${width}x${height}+${left}+${top}" +repage -strip "$out" || gui_fail "crop failed"
  rm -f "$raw"
}

gui_check() { python3 "$GUI_DIR/check_shot.py" "$@" || gui_fail "screenshot check: $*"; }

gui_finish() {
  local want=${1:-0} status
  for _ in $(seq 100); do kill -0 "$GUI_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$GUI_PID" 2>/dev/null && gui_fail "the program did not end"
  wait "$GUI_PID"; status=$?
  GUI_PID=
  [ "$status" = "$want" ] || gui_fail "the program ended with $status, not $want"
}
