#!/usr/bin/env bash
# gui_session.sh start|stop STATE_DIR: the GUI tests' shared session for one test run: a
# private Wine prefix (made once, kept in STATE_DIR while this script's set-up stays the
# same), an Xvfb server on a free display and one wineserver bound to it. "start" writes
# STATE_DIR/session.env for the tests (tests/gui/gui_lib.sh reads it); "stop" ends what
# "start" started. Exits 77 (skipped) when an X, image or Wine tool is missing.
#
# The GUI has a prefix of its own: the first Wine process of a wineserver session fixes the
# display for the whole session, and the other Windows tests run without one.
set -u
command=$1 state=$2
env_file=$state/session.env

stop() {
  [ -f "$env_file" ] || return 0
  # shellcheck source=/dev/null
  . "$env_file"
  WINEPREFIX=$KV_GUI_PREFIX wineserver -k </dev/null >/dev/null 2>&1
  if [ -n "${KV_GUI_XVFB_PID:-}" ] && kill -0 "$KV_GUI_XVFB_PID" 2>/dev/null; then
    kill "$KV_GUI_XVFB_PID"
    for _ in $(seq 50); do kill -0 "$KV_GUI_XVFB_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$env_file"
}

if [ "$command" = stop ]; then stop; exit 0; fi
[ "$command" = start ] || { echo "usage: gui_session.sh start|stop STATE_DIR" >&2; exit 2; }

for tool in Xvfb xdotool xwininfo import convert python3 wine wineserver winepath; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$state"
stop  # a session a crashed run left behind

prefix=$state/wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The prefix is remade when this script changes: what it set up may have changed with it.
stamp="$prefix/.kv-gui-$(md5sum "$0" | cut -c1-12)"
if [ ! -f "$stamp" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  wineboot -i </dev/null >/dev/null 2>&1
  # Debian's Wine does not look in /usr/share/wine/fonts by itself; without Marlett and
  # Tahoma in the Fonts folder captions and text fall back to odd faces.
  fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp -n /usr/share/wine/fonts/* "$fonts/" 2>/dev/null
  # Chinese, Japanese and Korean through font links to WenQuanYi Micro Hei.
  link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
    wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f </dev/null >/dev/null 2>&1
  done
  # No window manager runs: Wine draws the frames itself, and hiding or destroying a
  # top-level window does not wait two seconds for a manager that never answers.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  wineserver -w
  touch "$stamp"
fi

display= xvfb_pid=
for n in $(seq 91 160); do
  { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
  setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  xvfb_pid=
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
export DISPLAY=$display
# The session's server, and one program run to bind it to this display; their output goes
# nowhere, or CTest would wait for them to close it.
setsid wineserver -p </dev/null >/dev/null 2>&1 &
wine cmd /c exit </dev/null >/dev/null 2>&1
cat >"$env_file" <<END
KV_GUI_PREFIX=$prefix
KV_GUI_DISPLAY=$display
KV_GUI_XVFB_PID=$xvfb_pid
END
echo "GUI session on $display with $prefix"
