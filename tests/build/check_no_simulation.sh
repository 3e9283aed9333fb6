#!/usr/bin/env bash
# The shipped program holds nothing of the simulated machine: texts only its code has
# are absent from SHIPPED.exe, and the same search finds them in SIM.exe (so a search
# that cannot find anything does not pass).
# Usage: check_no_simulation.sh SHIPPED.exe SIM.exe [MARKER...]
# (without markers: those of the main program's simulated machine file and dock)
set -u
shipped=$1 sim=$2
shift 2
markers=("$@")
[ "${#markers[@]}" = 0 ] && markers=("KESTOVAR_MACHINE" "copy in the dock: port" "usbstor#disk&ven_kestovar&prod_bay_")
status=0
for marker in "${markers[@]}"; do
  if LC_ALL=C grep -qaF -e "$marker" "$shipped"; then echo "$shipped holds \"$marker\" of the simulated machine"; status=1; fi
  if ! LC_ALL=C grep -qaF -e "$marker" "$sim"; then echo "$sim lacks \"$marker\": the check looks for the wrong thing"; status=1; fi
done
[ "$status" = 0 ] && echo "${#markers[@]} markers of the simulated machine: none in $(basename "$shipped"), all in $(basename "$sim")"
exit $status
