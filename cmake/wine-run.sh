#!/usr/bin/env bash
# Runs a Windows test program under Wine. Refuses a 32-bit exe when 32-bit Wine
# is missing: that Wine exits 0 without running anything, which would pass every test.
set -u
exe=$1; shift
machine=$(od -An -tx2 -j $(( $(od -An -tu4 -j 60 -N4 "$exe") + 4 )) -N2 "$exe" | tr -d ' ')
if [ "$machine" = "014c" ] && ! dpkg -s wine32:i386 >/dev/null 2>&1 && [ ! -e /usr/lib/i386-linux-gnu/wine ]; then
  echo "wine-run: $exe is 32-bit but 32-bit Wine (wine32:i386) is not installed" >&2
  exit 97
fi
: "${WINEPREFIX:?WINEPREFIX must be set (the test fixture sets it)}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
exec wine "$exe" "$@"
