#!/usr/bin/env bash
# The shipped Windows cloner's --list under Wine, whose device enumeration finds no disk:
# exit 0 and exactly the line a person sees on a machine without disks, nothing on
# standard error, and no disk of the simulated machine. That the answer came from the
# system's SetupAPI is seen in Wine's own trace of it; the test build on the simulated
# machine's devices asks the same question and leaves no such trace, so the check can
# tell the two apart.
# Usage: shipped_list_under_wine.sh WINE_RUN SHIPPED.exe SIM.exe
set -u
run=$1 shipped=$2 sim=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-list-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

"$run" "$shipped" --list >"$work/out" 2>"$work/err"
status=$?
out=$(tr -d '\r' <"$work/out")
if [ "$status" -ne 0 ]; then echo "--list ended with $status"; failed=1; fi
if [ "$out" != "no disks found" ]; then
  echo "--list printed, instead of \"no disks found\":"; printf '%s\n' "$out"; failed=1
fi
if [ -s "$work/err" ]; then echo "--list wrote to standard error:"; cat "$work/err"; failed=1; fi
if grep -q 'PhysicalDrive' <<<"$out"; then echo "--list named a disk"; failed=1; fi

# Wine's trace of the device enumeration; wine-run.sh would silence it.
setupapi_calls() {
  WINEDEBUG=-all,trace+setupapi WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    wine "$1" --list 2>&1 >/dev/null | grep -c 'SetupDiGetClassDevs'
}
shipped_calls=$(setupapi_calls "$shipped")
sim_calls=$(setupapi_calls "$sim")
if [ "$shipped_calls" -eq 0 ]; then echo "the shipped cloner's --list never asked SetupAPI for the disks"; failed=1; fi
if [ "$sim_calls" -ne 0 ]; then
  echo "the simulated machine's cloner called SetupAPI $sim_calls times: the trace does not tell the builds apart"
  failed=1
fi
[ "$failed" = 0 ] && echo "--list: \"no disks found\", exit 0; SetupAPI asked $shipped_calls times (the simulated build: 0)"
exit $failed
