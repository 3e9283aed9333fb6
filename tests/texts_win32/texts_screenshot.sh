#!/usr/bin/env bash
# texts_screenshot.sh EXE OUTDIR PREFIX: runs the text sample window under Xvfb and Wine,
# takes a screenshot of it (OUTDIR/texts-20055.png) and checks that every one of its
# language lines has ink. Exits 77 (skipped) when the X or image tools are missing.
#
# The GUI runs in a prefix of its own: the first Wine process of a wineserver session fixes
# the display for the whole session, and the shared test prefix has none.
set -u
exe=$1 outdir=$2 prefix=$3
lines=8
for tool in Xvfb import convert wine wineserver winepath; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$outdir"
rm -f "$outdir/ready" "$outdir/done" "$outdir"/*.png
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

xvfb_pid= wine_pid=
cleanup() {
  [ -n "$wine_pid" ] && kill "$wine_pid" 2>/dev/null
  wineserver -k </dev/null >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# Once per prefix: Wine's own fonts in the Fonts folder (Debian's Wine does not look in
# /usr/share/wine/fonts by itself), CJK through font links to WenQuanYi Micro Hei, and
# window frames drawn by Wine, since no window manager runs.
if [ ! -f "$prefix/.kv-gui-ready" ]; then
  mkdir -p "$prefix"
  wineboot -i </dev/null >/dev/null 2>&1
  fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp -n /usr/share/wine/fonts/* "$fonts/" 2>/dev/null
  link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
    wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f </dev/null >/dev/null 2>&1
  done
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.kv-gui-ready"
fi

display=
for n in $(seq 91 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  xvfb_pid=
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
export DISPLAY=$display

wine "$exe" "$(winepath -w "$outdir")" </dev/null >"$outdir/window.log" 2>&1 &
wine_pid=$!
for _ in $(seq 600); do
  [ -f "$outdir/ready" ] && break
  kill -0 "$wine_pid" 2>/dev/null || break
  sleep 0.1
done
[ -f "$outdir/ready" ] || { echo "the window never painted"; cat "$outdir/window.log"; exit 1; }
read -r left top width height < <(tr -d "\r" <"$outdir/ready")
sleep 0.5
import -display "$display" -window root "$outdir/screen.png" || { echo "import failed"; exit 1; }
convert "$outdir/screen.png" -crop "${width}x${height}+${left}+${top}" +repage "$outdir/texts-20055.png"
touch "$outdir/done"
for _ in $(seq 100); do kill -0 "$wine_pid" 2>/dev/null || break; sleep 0.1; done
wait "$wine_pid"; status=$?
wine_pid=
[ "$status" = 0 ] || { echo "the window program ended with $status"; cat "$outdir/window.log"; exit 1; }

# Not blank: antialiased text leaves many grey levels, and every language's band holds ink.
colours=$(convert "$outdir/texts-20055.png" -format '%k' info:)
echo "screenshot $outdir/texts-20055.png: ${width}x${height}, $colours colours"
[ "$colours" -ge 4 ] || { echo "too few colours: the window looks blank"; exit 1; }
band=$(( (height - 24) / lines ))
for i in $(seq 0 $((lines - 1))); do
  ink=$(convert "$outdir/texts-20055.png" -crop "${width}x${band}+0+$((12 + i * band))" +repage \
        -colorspace Gray -threshold 50% -format '%[fx:1-mean]' info:)
  awk -v ink="$ink" 'BEGIN { exit !(ink > 0.015) }' || { echo "line $((i + 1)) has no text (ink $ink)"; exit 1; }
done
echo "all $lines lines drawn"
