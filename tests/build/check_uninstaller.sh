#!/usr/bin/env bash
# check_uninstaller.sh Uninstall.exe: a 32-bit exe carrying its process manifest (asking
# for administrator rights, naming Vista, 7, 8, 8.1 and 10), its eight language tables,
# its seven bitmaps and its icon, read back from the built file.
set -u
exe=$1 status=0
fail() { echo "$exe: $*"; status=1; }
i686-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-i386' || fail "not a 32-bit Windows program"
resources=$(i686-w64-mingw32-windres -i "$exe" -O rc 2>/dev/null | grep -E '^[0-9]+ ' | sed 's| /\*.*||')
for want in '1 24' '1 14' \
  '21000 "BINRES"' '21001 "BINRES"' '21002 "BINRES"' '21003 "BINRES"' '21004 "BINRES"' '21005 "BINRES"' \
  '21006 "BINRES"' '21013 "BINRES"' \
  '21210 2' '21211 2' '21212 2' '21213 2' '21300 2' '21302 2' '21304 2'; do
  grep -qx "$want" <<<"$resources" || fail "no resource $want"
done
manifest=$(strings "$exe" | tr -d '\r')
grep -q '<requestedExecutionLevel level="requireAdministrator"' <<<"$manifest" || fail "no requireAdministrator"
for id in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
  4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  grep -q "<supportedOS Id=\"{$id}\"/>" <<<"$manifest" || fail "no supportedOS $id"
done
[ $status = 0 ] && echo "$exe: manifest, tables, bitmaps and icon present"
exit $status
