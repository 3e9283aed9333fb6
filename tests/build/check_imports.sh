#!/usr/bin/env bash
# Every Windows exe we build may import only DLLs that every Windows has; Wine would
# quietly supply a missing zlib1.dll or libstdc++ DLL and hide the fault.
# Usage: check_imports.sh BUILD_DIR [EXE...]: the EXEs named must be among those checked.
set -u
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|setupapi|msvcrt|comctl32|comdlg32|version|shlwapi|cfgmgr32|uuid|ws2_32)\.dll$'
status=0; count=0; checked=
while IFS= read -r exe; do
  count=$((count + 1)); checked+="$(realpath "$exe")"$'\n'
  while IFS= read -r dll; do
    lower=$(echo "$dll" | tr 'A-Z' 'a-z')
    if ! [[ $lower =~ $allowed ]]; then echo "$exe imports $dll"; status=1; fi
  done < <(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$1" -name '*.exe' -not -path '*/wineprefix/*' -not -path '*/googletest/*' -not -path '*/CMakeFiles/*')
[ "$count" -gt 0 ] || { echo "no exe found under $1"; exit 1; }
for want in "${@:2}"; do
  grep -qxF "$(realpath "$want")" <<<"$checked" || { echo "$want was not checked"; status=1; }
done
echo "$count executables checked"
exit $status
